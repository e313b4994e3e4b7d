import { describe, expect, it } from "vitest";
import { validateOwnPlace, type OwnPlaceInput } from "./ownPlace";

const ZONES = ["Europe/London", "Asia/Tokyo"];
const place = (fields: Partial<OwnPlaceInput>): OwnPlaceInput => ({
  name: "بيتنا",
  latitude: "51.8",
  longitude: "-1.25",
  timeZone: "Europe/London",
  ...fields,
});

describe("a place of one's own", () => {
  it.each([
    [{ latitude: "91" }, { latitude: "خط العرض بين −90 و90 درجة." }],
    [{ longitude: "−181" }, { longitude: "خط الطول بين −180 و180 درجة." }],
    [{ latitude: "abc" }, { latitude: "خط العرض رقم بالدرجات، مثل 51.8." }],
    [{ longitude: "1.2.3" }, { longitude: "خط الطول رقم بالدرجات، مثل -1.25." }],
    [{ latitude: "" }, { latitude: "اكتب خط العرض." }],
    [{ longitude: "  " }, { longitude: "اكتب خط الطول." }],
    [{ name: " " }, { name: "اكتب اسمًا للمكان." }],
    [{ timeZone: "Mars/Olympus" }, { timeZone: "اختر منطقة زمنية من القائمة." }],
    [
      { name: "", latitude: "", longitude: "x", timeZone: "" },
      {
        name: "اكتب اسمًا للمكان.",
        latitude: "اكتب خط العرض.",
        longitude: "خط الطول رقم بالدرجات، مثل -1.25.",
        timeZone: "اختر منطقة زمنية من القائمة.",
      },
    ],
  ])("rejects %j", (fields, errors) => {
    expect(validateOwnPlace(place(fields), ZONES, "GB")).toEqual({ errors });
  });

  it.each([
    [{ latitude: "51.8", longitude: "−1.25" }, 51.8, -1.25],
    [{ latitude: "٥١٫٨", longitude: "-١٫٢٥" }, 51.8, -1.25],
    [{ latitude: "-90", longitude: "180" }, -90, 180],
    [{ latitude: "12.345678", longitude: "+0.00001" }, 12.3457, 0],
  ])("accepts %j", (fields, latitude, longitude) => {
    expect(validateOwnPlace(place(fields), ZONES, "GB")).toEqual({
      city: {
        id: "own",
        name: "بيتنا",
        nameEn: "بيتنا",
        country: "GB",
        latitude,
        longitude,
        timeZone: "Europe/London",
      },
    });
  });
});
