// Public face of the place catalogue and the city picker.
export { CITIES, CITY_DATA_CREDIT } from "./catalogue";
export { CityPicker } from "./CityPicker";
