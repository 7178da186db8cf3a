// The film store (`billingApi`): products, the shop's orders and the checkout
// through the service function "yookassa-checkout". The reads never fail: a
// service without these tables shows an empty store.
import type { ServiceClient } from "./calls";
import { numericFields } from "./calls";

export const filmOrderColumns =
  "id, product_code, product_name, width_in, length_ft, quantity, unit_price_cents, currency, status, carrier, tracking_number, shipped_at, delivered_at, created_at";

const filmNumbers = ["width_in", "length_ft"] as const;

export interface FilmProduct {
  code?: string;
  name?: string;
  width_in: number;
  length_ft: number;
  sort_order?: number;
  [key: string]: unknown;
}

export interface FilmOrder {
  id: string;
  product_code: string;
  product_name: string;
  width_in: number;
  length_ft: number;
  quantity: number;
  unit_price_cents: number;
  currency: string;
  status: string;
  carrier: string | null;
  tracking_number: string | null;
  shipped_at: string | null;
  delivered_at: string | null;
  created_at: string;
}

/** The payment page to open, what is being paid, and whether the provider runs in test mode. */
export interface Checkout {
  url: string;
  label: string;
  testMode: boolean;
}

export function billingApi(client: ServiceClient) {
  /** The rows of a product table ordered by `sort_order`, or null when it cannot be read. */
  async function products(table: string): Promise<FilmProduct[] | null> {
    try {
      const answer = await client.driver.from(table).select("*").order("sort_order");
      if (answer.error) return null;
      return ((answer.data ?? []) as Array<Record<string, unknown>>).map((row) => numericFields(row, filmNumbers) as FilmProduct);
    } catch {
      return null;
    }
  }

  return {
    async film(): Promise<FilmProduct[]> {
      return (await products("sellable_products")) ?? (await products("sellable_film")) ?? [];
    },

    async filmOrders(limit?: number): Promise<FilmOrder[]> {
      try {
        const answer = await client.driver
          .from("film_orders")
          .select(filmOrderColumns)
          .order("created_at", { ascending: false })
          .limit(limit ?? 20);
        if (answer.error) return [];
        return ((answer.data ?? []) as Array<Record<string, unknown>>).map((row) => numericFields(row, filmNumbers) as unknown as FilmOrder);
      } catch {
        return [];
      }
    },

    /** Starts paying for an order (the film store sends {filmCode, quantity}). */
    checkout(order: Record<string, unknown>, disclosures?: unknown): Promise<Checkout> {
      return client.invoke<Checkout>("yookassa-checkout", disclosures === undefined ? { ...order } : { ...order, disclosures });
    },
  };
}

export type BillingApi = ReturnType<typeof billingApi>;
