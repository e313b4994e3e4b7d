export {
  CITIES,
  CITY_ALTERNATE_NAMES,
  COUNTRY_NAMES,
  COUNTRY_NAMES_EN,
  CITY_DATA_CREDIT,
  COUNTRY_NAMES_CREDIT,
  REGION_NAMES_CREDIT,
  type City,
} from "./catalogue";
export { normalizeArabic, searchCities } from "./search";
export { CityPicker } from "./CityPicker";
