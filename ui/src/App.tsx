import { productName } from "../foundation/product";

export function App() {
  return <main>{productName}</main>;
}
