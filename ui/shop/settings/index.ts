// The Settings face of the Home tab.
export { ShopSettingsPage, logoTypes } from "./ShopSettingsPage";
export { typedNumber, currencyChoices, currencyLabel, marginText, perAreaText, perSqftOf } from "./values";
