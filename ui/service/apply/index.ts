// Shop applications: the form, its rules and conversions, the filing calls,
// and the home page's cards while an account has no shop.
export * from "./fields";
export * from "./rules";
export * from "./calls";
export * from "./applicationWhen";
export * from "./shopCardStore";
export { ShopApplicationForm, initialApplicationValues, applicationSentText, type ShopApplicationFormProps } from "./ShopApplicationForm";
export {
  ShopSetupCard,
  ApplicationPendingCard,
  ApplicationRejectedCard,
  ApplicationApprovedCard,
  JoinShopCard,
  SubmittedApplicationView,
} from "./cards";
