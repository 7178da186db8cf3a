-- Shops, their tiers and the users of the service.

CREATE TABLE api.shop_tiers (
  code text PRIMARY KEY,
  name text NOT NULL,
  rank integer NOT NULL UNIQUE,
  discount_bp integer NOT NULL DEFAULT 0 CHECK (discount_bp BETWEEN 0 AND 10000)
);
ALTER TABLE api.shop_tiers ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shop_tiers FORCE ROW LEVEL SECURITY;
CREATE POLICY shop_tiers_read ON api.shop_tiers FOR SELECT TO zeft_anon, zeft_user USING (true);
GRANT SELECT ON api.shop_tiers TO zeft_anon, zeft_user;

CREATE TABLE api.shops (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  units text NOT NULL DEFAULT 'metric' CHECK (units IN ('metric', 'imperial')),
  language text NOT NULL DEFAULT 'ru',
  tier text REFERENCES api.shop_tiers (code),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.shops ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shops FORCE ROW LEVEL SECURITY;

CREATE TABLE api.users (
  id uuid PRIMARY KEY REFERENCES auth.accounts (id) ON DELETE CASCADE,
  email text NOT NULL,
  full_name text,
  shop_id uuid REFERENCES api.shops (id),
  role text NOT NULL DEFAULT 'member' CHECK (role IN ('owner', 'member')),
  must_change_password boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.users ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.users FORCE ROW LEVEL SECURITY;

-- The shop of the request's account (null without one). SECURITY DEFINER so
-- that policies on api.users can use it without recursing into themselves.
CREATE FUNCTION api.my_shop() RETURNS uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT shop_id FROM api.users WHERE id = api.auth_uid()
$$;
GRANT EXECUTE ON FUNCTION api.my_shop() TO zeft_anon, zeft_user, zeft_gateway;

CREATE POLICY shops_read ON api.shops FOR SELECT TO zeft_user USING (id = api.my_shop());
CREATE POLICY shops_write ON api.shops FOR UPDATE TO zeft_user
  USING (id = api.my_shop()) WITH CHECK (id = api.my_shop());
GRANT SELECT ON api.shops TO zeft_user;
GRANT UPDATE (name, units, language) ON api.shops TO zeft_user;

CREATE POLICY users_read ON api.users FOR SELECT TO zeft_user
  USING (id = api.auth_uid() OR shop_id = api.my_shop());
CREATE POLICY users_write ON api.users FOR UPDATE TO zeft_user
  USING (id = api.auth_uid()) WITH CHECK (id = api.auth_uid());
GRANT SELECT ON api.users TO zeft_user;
GRANT UPDATE (full_name) ON api.users TO zeft_user;

-- Every new account gets its users row, without a shop.
CREATE FUNCTION auth.account_created() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  INSERT INTO api.users (id, email, full_name) VALUES (NEW.id, NEW.email, NEW.full_name);
  RETURN NEW;
END
$$;
CREATE TRIGGER account_created AFTER INSERT ON auth.accounts
  FOR EACH ROW EXECUTE FUNCTION auth.account_created();
