-- Seeds for /__test/reset. A seed is standin.seed_<name>(p_password text)
-- RETURNS json, run by the superuser after the data was emptied; every account
-- it makes signs in with p_password.

-- "base": shop Alpha with an owner and a member, shop Beta with a tier and an
-- owner, and an account without a shop.
CREATE FUNCTION standin.seed_base(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  hash text := auth.hash_password(p_password);
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
BEGIN
  INSERT INTO api.shop_tiers (code, name, rank, discount_bp) VALUES
    ('standard', 'Standard', 1, 0),
    ('gold', 'Gold', 2, 1500);
  INSERT INTO api.shops (id, name, units, language, tier) VALUES
    (alpha, 'Alpha Film', 'metric', 'ru', NULL),
    (beta, 'Beta Wraps', 'imperial', 'en', 'gold');
  INSERT INTO auth.accounts (id, email, password_hash, full_name, confirmed_at) VALUES
    ('a1a1a1a1-0000-4000-8000-0000000000a1', 'owner@alpha.test', hash, 'Alpha Owner', standin.standin_now()),
    ('a1a1a1a1-0000-4000-8000-0000000000a2', 'member@alpha.test', hash, 'Alpha Member', standin.standin_now()),
    ('b2b2b2b2-0000-4000-8000-0000000000b1', 'owner@beta.test', hash, 'Beta Owner', standin.standin_now()),
    ('c3c3c3c3-0000-4000-8000-0000000000c1', 'loner@nowhere.test', hash, 'No Shop', standin.standin_now());
  UPDATE api.users SET shop_id = alpha, role = 'owner' WHERE id = 'a1a1a1a1-0000-4000-8000-0000000000a1';
  UPDATE api.users SET shop_id = alpha, role = 'member' WHERE id = 'a1a1a1a1-0000-4000-8000-0000000000a2';
  UPDATE api.users SET shop_id = beta, role = 'owner' WHERE id = 'b2b2b2b2-0000-4000-8000-0000000000b1';
  RETURN json_build_object(
    'shops', json_build_object('alpha', alpha, 'beta', beta),
    'accounts', json_build_object(
      'alphaOwner', json_build_object('id', 'a1a1a1a1-0000-4000-8000-0000000000a1', 'email', 'owner@alpha.test'),
      'alphaMember', json_build_object('id', 'a1a1a1a1-0000-4000-8000-0000000000a2', 'email', 'member@alpha.test'),
      'betaOwner', json_build_object('id', 'b2b2b2b2-0000-4000-8000-0000000000b1', 'email', 'owner@beta.test'),
      'noShop', json_build_object('id', 'c3c3c3c3-0000-4000-8000-0000000000c1', 'email', 'loner@nowhere.test')));
END
$$;
