// The film store card of the Account face: what ZEFT sells this shop, buying
// through the payment provider's page in the browser, the delivery address
// when the service has none, and the shop's recent orders.
import { useCallback, useEffect, useRef, useState } from "react";
import { describeFailure } from "../../foundation/errors";
import { openBillingUrl } from "../../foundation/shell";
import { currentLanguage, translate, translateIn } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { shopCardStore } from "../../service/apply/shopCardStore";
import type { FilmOrder, FilmProduct } from "../../service/billing";
import { serviceClient } from "../../service/client";
import type { ShippingAddress } from "../../service/shopProfile";
import { buyableQuantity, formatMinorMoney, kindHeadings, maxQuantity, orderState, outOfStock, productGroups, trackingText, typedWhole } from "./store";

const t = translate;

/** How many recent orders the card lists. */
export const recentOrders = 8;

export interface FilmStoreProps {
  active: boolean;
  configured: boolean;
  signedIn: boolean;
  hasShop: boolean;
  /** Whether the body shows; the stored card state when not given. */
  open?: boolean;
  onToggle?(): void;
  /** Told after every load how many products are on sale and how many orders are listed. */
  onStock?(stock: { sellable: number; orders: number }): void;
}

interface Loaded {
  products: FilmProduct[];
  orders: FilmOrder[];
  /** The service's address record; null when it could not be read. */
  address: ShippingAddress | null;
  error: string | null;
}

const sizeText = (widthIn: unknown, lengthFt: unknown): string | null => {
  const w = Number(widthIn);
  const l = Number(lengthFt);
  if (widthIn === null || widthIn === undefined || lengthFt === null || lengthFt === undefined || !Number.isFinite(w) || !Number.isFinite(l) || w <= 0 || l <= 0) return null;
  return `${formatLength(w, "coarse")} × ${formatLength(l * 12, "coarse")}`;
};

function orderDate(when: string): string {
  const at = new Date(when);
  return Number.isNaN(at.getTime()) ? when : at.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-GB");
}

function AddressForm({ onSaved }: { onSaved(address: ShippingAddress): void }) {
  const [street, setStreet] = useState("");
  const [city, setCity] = useState("");
  const [zip, setZip] = useState("");
  const [country, setCountry] = useState("");
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const saveAddress = async () => {
    if (street.trim() === "" || country.trim() === "") {
      setProblem(t("An address and a country are both needed."));
      return;
    }
    const client = serviceClient();
    if (!client) return;
    setSaving(true);
    setProblem(null);
    try {
      onSaved(await client.files.setShippingAddress({ shipLine1: street, shipCity: city, shipPostalCode: zip, shipCountry: country }));
    } catch (failure) {
      setProblem(describeFailure(failure, "Shipping address").text);
    } finally {
      setSaving(false);
    }
  };

  const field = (label: string, value: string, set: (v: string) => void, extra: { maxLength?: number } = {}) => (
    <label className="store__field">
      <span className="fields__label">{t(label)}</span>
      <input className="fields__in" type="text" value={value} onChange={(e) => set(e.target.value)} {...extra} />
    </label>
  );

  return (
    <div className="store__address">
      <p className="store__warn">{t("ZEFT has no delivery address on file for this shop yet. Add one so the last order can be posted.")}</p>
      <div className="store__fields">
        {field("Street address", street, setStreet)}
        {field("City", city, setCity)}
        {field("ZIP / postal code", zip, setZip)}
        {field("Country (2 letters)", country, (v) => setCountry(v.toUpperCase().slice(0, 2)), { maxLength: 2 })}
      </div>
      {problem !== null && (
        <p className="store__problem" role="alert">
          {problem}
        </p>
      )}
      <button type="button" className="btn btn--small btn--primary" disabled={saving} onClick={() => void saveAddress()}>
        {t(saving ? "Opening…" : "Save address")}
      </button>
    </div>
  );
}

function Product({ product, busy, onBuy }: { product: FilmProduct; busy: boolean; onBuy(product: FilmProduct, quantity: number): void }) {
  const [typed, setTyped] = useState("1");
  const name = String(product.name ?? product.code ?? "");
  const max = maxQuantity(product);
  const none = outOfStock(product);
  const quantity = buyableQuantity(typed, max);
  const shownQuantity = quantity ?? Math.max(1, typedWhole(typed) ?? 1);
  const unit = Number(product.price_cents);
  const size = sizeText(product.width_in, product.length_ft);
  const description = typeof product.description === "string" ? product.description.trim() : "";
  return (
    <li className="store__product" data-product={String(product.code ?? "")}>
      <div className="store__what">
        <span className="store__name">{name}</span>
        {size !== null && <span className="store__size">{size}</span>}
        {none && <span className="store__out">{t("Out of stock")}</span>}
        {description !== "" && <p className="store__desc">{description}</p>}
      </div>
      <div className="store__buy">
        <input
          className="fields__in store__qty"
          type="text"
          inputMode="numeric"
          aria-label={t("How many {name}", { name })}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
        />
        <button
          type="button"
          className="btn btn--small btn--primary"
          disabled={busy || none || quantity === null}
          onClick={() => quantity !== null && onBuy(product, quantity)}
        >
          {t("Buy — {price}", { price: formatMinorMoney(Number.isFinite(unit) ? unit * shownQuantity : null, typeof product.currency === "string" ? product.currency : null) })}
        </button>
      </div>
    </li>
  );
}

export function FilmStore({ active, configured, signedIn, hasShop, open: openProp, onToggle, onStock }: FilmStoreProps) {
  useLanguage();
  const storedOpen = shopCardStore((s) => s.open);
  const open = openProp ?? storedOpen;
  const toggle = onToggle ?? (() => shopCardStore.getState().toggle());
  const usable = configured && signedIn && hasShop && serviceClient() !== null;
  const [loaded, setLoaded] = useState<Loaded>({ products: [], orders: [], address: null, error: null });
  const [opening, setOpening] = useState(false);
  const [paying, setPaying] = useState(false);
  const [checkoutNote, setCheckoutNote] = useState<{ kind: "warn" | "info"; text: string } | null>(null);
  const stockRef = useRef(onStock);
  stockRef.current = onStock;
  const reads = useRef(0);

  const load = useCallback(async () => {
    const client = serviceClient();
    if (!client) return;
    const read = ++reads.current;
    let next: Loaded;
    try {
      const [products, orders, address] = await Promise.all([
        client.billing.film(),
        client.billing.filmOrders(recentOrders),
        client.files.shippingAddress().catch(() => null),
      ]);
      next = { products, orders, address, error: null };
    } catch (failure) {
      next = { products: [], orders: [], address: null, error: describeFailure(failure, "Film").text };
    }
    if (read !== reads.current) return;
    setLoaded(next);
    stockRef.current?.({ sellable: next.products.length, orders: next.orders.length });
  }, []);

  useEffect(() => {
    if (!usable) {
      stockRef.current?.({ sellable: 0, orders: 0 });
      return;
    }
    if (!active) return;
    void load();
    const onFocus = () => void load();
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      reads.current += 1;
    };
  }, [usable, active, load]);

  if (!usable) return null;
  const { products, orders, address, error } = loaded;
  if (products.length === 0 && orders.length === 0 && error === null) return null;

  const buy = async (product: FilmProduct, quantity: number) => {
    const client = serviceClient();
    if (!client || opening) return;
    setOpening(true);
    setCheckoutNote(null);
    try {
      const answer = await client.billing.checkout({ filmCode: product.code, quantity });
      await openBillingUrl(answer.url);
      setPaying(true);
      setCheckoutNote(
        answer.testMode
          ? { kind: "warn", text: t("ЮKassa is in TEST mode — no real money moves. Paying {label} in your browser.", { label: answer.label }) }
          : { kind: "info", text: t("Paying {label} in your browser. Come back here when it is done.", { label: answer.label }) },
      );
    } catch (failure) {
      setCheckoutNote({ kind: "warn", text: describeFailure(failure, "Film order").text });
    } finally {
      setOpening(false);
    }
  };

  const addressNeeded = address !== null && (address.shipLine1 ?? "").trim() === "" && (orders.length > 0 || paying);
  const groups = productGroups(products);

  return (
    <section className="store" data-open={open}>
      <button type="button" className="store__head" aria-expanded={open} onClick={toggle}>
        <span className="store__title">{translateIn("film store", "Shop")}</span>
        <span className="store__aside">{products.length > 0 ? t("{n} on sale", { n: products.length }) : t("your orders")}</span>
        <span className="store__arrow" aria-hidden="true">
          {open ? "▾" : "▸"}
        </span>
      </button>
      {open && (
        <div className="store__body">
          {error !== null && (
            <p className="store__problem" role="alert">
              {error}
            </p>
          )}
          {addressNeeded && <AddressForm onSaved={(saved) => setLoaded((l) => ({ ...l, address: saved }))} />}
          {checkoutNote !== null && (
            <p className={checkoutNote.kind === "warn" ? "store__warn" : "store__info"} role="status">
              {checkoutNote.text}
            </p>
          )}
          {products.length === 0 ? (
            error === null && <p className="store__note">{t("No film is on sale for this shop yet. Order it through your distributor, or contact ZEFT.")}</p>
          ) : (
            groups.map((group) => (
              <div key={group.kind} className="store__group">
                {groups.length > 1 && <h4 className="store__heading">{t(kindHeadings[group.kind])}</h4>}
                <ul className="store__products">
                  {group.products.map((product) => (
                    <Product key={String(product.code ?? product.name)} product={product} busy={opening} onBuy={(p, q) => void buy(p, q)} />
                  ))}
                </ul>
              </div>
            ))
          )}
          {orders.length > 0 && (
            <table className="store__orders">
              <thead>
                <tr>
                  <th>{t("Ordered")}</th>
                  <th>{t("Item")}</th>
                  <th>{t("Qty")}</th>
                  <th>{t("Status")}</th>
                  <th>{translateIn("film store", "Tracking")}</th>
                </tr>
              </thead>
              <tbody>
                {orders.map((order) => {
                  const size = sizeText(order.width_in, order.length_ft);
                  return (
                    <tr key={order.id} data-order={order.id}>
                      <td className="store__date">{orderDate(order.created_at)}</td>
                      <td>
                        {order.product_name}
                        {size !== null && <span className="store__size"> {size}</span>}
                      </td>
                      <td className="store__num">{order.quantity}</td>
                      <td>{orderState(order.status)}</td>
                      <td>{trackingText(order.carrier, order.tracking_number)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
          {paying && (
            <button type="button" className="btn btn--small" onClick={() => void load()}>
              {t("I have paid — check now")}
            </button>
          )}
          <p className="store__fine">{t("Payment is taken by ЮKassa in your own browser. The roll ships to the delivery address ZEFT already has on file.")}</p>
          <p className="store__fine">{t("A damaged roll is replaced by ZEFT — contact us rather than reordering.")}</p>
        </div>
      )}
    </section>
  );
}
