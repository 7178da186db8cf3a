-- A shop's work records: customer jobs (projects) and the pattern versions
-- pinned to them, film rolls, saved layouts, cut records, job notes and
-- warranty records. Every row belongs to one shop and is seen and written by
-- that shop's members only.

-- The caller's shop; refuses an account without one. Used as the shop column's
-- default, so a write names the shop without the client sending it.
CREATE FUNCTION standin.require_shop() RETURNS uuid
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := api.my_shop();
BEGIN
  IF shop IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NO_SHOP: This account is not part of a shop yet.';
  END IF;
  RETURN shop;
END
$$;
GRANT EXECUTE ON FUNCTION standin.require_shop() TO zeft_anon, zeft_user;

-- ---- customer jobs ----

CREATE TABLE api.projects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.require_shop() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  vehicle_make text,
  vehicle_model text,
  vehicle_year text,
  customer_name text,
  customer_phone text,
  customer_email text,
  vin text,
  plate text,
  status text NOT NULL DEFAULT 'open',
  status_note text,
  status_changed_at timestamptz,
  archived_at timestamptz,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.projects ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.projects FORCE ROW LEVEL SECURITY;
CREATE POLICY projects_read ON api.projects FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY projects_insert ON api.projects FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY projects_update ON api.projects FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.projects TO zeft_user;
GRANT INSERT (name, vehicle_make, vehicle_model, vehicle_year, customer_name, customer_phone, customer_email, vin, plate)
  ON api.projects TO zeft_user;
GRANT UPDATE (name, vehicle_make, vehicle_model, vehicle_year, customer_name, customer_phone, customer_email, vin, plate, archived_at)
  ON api.projects TO zeft_user;

-- ---- film rolls ----

CREATE TABLE api.material_rolls (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.require_shop() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  width_in numeric NOT NULL CHECK (width_in > 0),
  film_type text,
  thickness_in numeric CHECK (thickness_in IS NULL OR thickness_in >= 0),
  margin_in numeric NOT NULL DEFAULT 0.25 CHECK (margin_in >= 0),
  length_remaining_yd numeric NOT NULL DEFAULT 0 CHECK (length_remaining_yd >= 0),
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.material_rolls ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.material_rolls FORCE ROW LEVEL SECURITY;
CREATE POLICY material_rolls_read ON api.material_rolls FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY material_rolls_insert ON api.material_rolls FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY material_rolls_update ON api.material_rolls FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.material_rolls TO zeft_user;
GRANT INSERT (name, width_in, film_type, thickness_in, margin_in, length_remaining_yd, is_active),
  UPDATE (name, width_in, film_type, thickness_in, margin_in, length_remaining_yd, is_active)
  ON api.material_rolls TO zeft_user;

-- ---- saved layouts of parts on a film blank ----

CREATE TABLE api.layouts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.require_shop() REFERENCES api.shops (id) ON DELETE CASCADE,
  project_id uuid REFERENCES api.projects (id) ON DELETE SET NULL,
  name text,
  material_roll_id uuid REFERENCES api.material_rolls (id) ON DELETE SET NULL,
  blank_w_in numeric NOT NULL CHECK (blank_w_in > 0),
  blank_h_in numeric NOT NULL CHECK (blank_h_in > 0),
  thickness_in numeric,
  origin_anchor text NOT NULL DEFAULT 'bottom-left',
  orientation text NOT NULL DEFAULT 'landscape',
  spacing_in numeric NOT NULL DEFAULT 0,
  -- Stored as the layout code hands them over.
  placements jsonb NOT NULL DEFAULT '[]',
  seed numeric NOT NULL DEFAULT 0,
  waste_pct numeric,
  material_used_yd numeric,
  engine_version text,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.layouts ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.layouts FORCE ROW LEVEL SECURITY;
CREATE POLICY layouts_read ON api.layouts FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY layouts_insert ON api.layouts FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY layouts_delete ON api.layouts FOR DELETE TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT, DELETE ON api.layouts TO zeft_user;
GRANT INSERT (project_id, name, material_roll_id, blank_w_in, blank_h_in, thickness_in, origin_anchor, orientation,
              spacing_in, placements, seed, waste_pct, material_used_yd, engine_version)
  ON api.layouts TO zeft_user;

-- A layout may only point at the caller's own job and roll.
CREATE FUNCTION standin.layout_refs_own() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.project_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM api.projects WHERE id = NEW.project_id AND shop_id = NEW.shop_id) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such job in this shop.';
  END IF;
  IF NEW.material_roll_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM api.material_rolls WHERE id = NEW.material_roll_id AND shop_id = NEW.shop_id) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such roll in this shop.';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER layouts_refs_own BEFORE INSERT ON api.layouts
  FOR EACH ROW EXECUTE FUNCTION standin.layout_refs_own();
