// The film store card of the Account face.
export { FilmStore, recentOrders, type FilmStoreProps } from "./FilmStore";
export { formatMinorMoney, formatMinorMoneyIn, buyableQuantity, orderState, trackingText } from "./store";
