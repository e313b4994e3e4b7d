export { CITIES, COUNTRY_NAMES, CITY_DATA_CREDIT, type City } from "./catalogue";
export { normalizeArabic, searchCities } from "./search";
