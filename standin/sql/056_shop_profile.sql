-- What a shop's quote sheets and prices are built from: its letterhead and
-- logo, the address its film is shipped to, its pricing rates, its film price
-- list, its workers and its difficulty levels.

ALTER TABLE api.shops
  ADD COLUMN website text,
  ADD COLUMN legal_form text,
  ADD COLUMN legal_name text,
  ADD COLUMN tax_number text,
  ADD COLUMN logo_path text,
  ADD COLUMN quote_terms text,
  ADD COLUMN quote_valid_days integer CHECK (quote_valid_days IS NULL OR quote_valid_days >= 0),
  ADD COLUMN ship_line1 text,
  ADD COLUMN ship_line2 text,
  ADD COLUMN ship_city text,
  ADD COLUMN ship_region text,
  ADD COLUMN ship_postal_code text,
  ADD COLUMN ship_country text,
  ADD COLUMN ship_attention text,
  ADD COLUMN labour_rate numeric,
  ADD COLUMN labour_cost numeric,
  ADD COLUMN waste_factor numeric,
  ADD COLUMN material_markup numeric,
  ADD COLUMN quote_currency text,
  ADD COLUMN tax_label text,
  ADD COLUMN tax_rate numeric,
  ADD COLUMN card_fee_rate numeric,
  ADD COLUMN film_basis text;
GRANT UPDATE (website, legal_form, legal_name, tax_number, logo_path, quote_terms, quote_valid_days,
              ship_line1, ship_line2, ship_city, ship_region, ship_postal_code, ship_country, ship_attention,
              labour_rate, labour_cost, waste_factor, material_markup, quote_currency, tax_label, tax_rate,
              card_fee_rate, film_basis)
  ON api.shops TO zeft_user;

-- ---- the film price list ----

CREATE TABLE api.shop_materials (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  cost_per_sqft numeric NOT NULL CHECK (cost_per_sqft >= 0),
  currency text,
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.shop_materials ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shop_materials FORCE ROW LEVEL SECURITY;
CREATE POLICY shop_materials_read ON api.shop_materials FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY shop_materials_insert ON api.shop_materials FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY shop_materials_update ON api.shop_materials FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.shop_materials TO zeft_user;
GRANT INSERT (name, cost_per_sqft, currency, is_active), UPDATE (name, cost_per_sqft, currency, is_active)
  ON api.shop_materials TO zeft_user;

-- ---- workers ----

CREATE TABLE api.shop_workers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  norm_hour_rate numeric CHECK (norm_hour_rate IS NULL OR norm_hour_rate >= 0),
  pay_kind text NOT NULL DEFAULT 'percent' CHECK (pay_kind IN ('percent', 'hourly')),
  pay_percent numeric CHECK (pay_percent IS NULL OR pay_percent BETWEEN 0 AND 100),
  pay_hourly numeric CHECK (pay_hourly IS NULL OR pay_hourly >= 0),
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.shop_workers ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shop_workers FORCE ROW LEVEL SECURITY;
CREATE POLICY shop_workers_read ON api.shop_workers FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY shop_workers_insert ON api.shop_workers FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY shop_workers_update ON api.shop_workers FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.shop_workers TO zeft_user;
GRANT INSERT (name, norm_hour_rate, pay_kind, pay_percent, pay_hourly, is_active),
  UPDATE (name, norm_hour_rate, pay_kind, pay_percent, pay_hourly, is_active)
  ON api.shop_workers TO zeft_user;

-- ---- difficulty levels ----

CREATE TABLE api.shop_difficulty (
  shop_id uuid NOT NULL REFERENCES api.shops (id) ON DELETE CASCADE,
  level integer NOT NULL,
  name text NOT NULL CHECK (btrim(name) <> ''),
  -- Labour hours are multiplied by it.
  multiplier numeric NOT NULL CHECK (multiplier > 0),
  PRIMARY KEY (shop_id, level)
);
ALTER TABLE api.shop_difficulty ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shop_difficulty FORCE ROW LEVEL SECURITY;
CREATE POLICY shop_difficulty_read ON api.shop_difficulty FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY shop_difficulty_update ON api.shop_difficulty FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT, UPDATE (name, multiplier) ON api.shop_difficulty TO zeft_user;

-- ---- the logo ----

-- One logo per shop under its own folder; a new upload replaces the old one.
INSERT INTO storage.buckets (id, size_limit, content_types, replaces, read_rule, write_rule) VALUES
  ('shop-logos', 2097152, ARRAY['image/png', 'image/jpeg', 'image/webp', 'image/svg+xml', 'image/gif'], true,
   'storage.rule_shop_folder', 'storage.rule_shop_folder');
