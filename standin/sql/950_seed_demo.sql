-- "demo": what `standin up --data DIR` makes on first use, for a person trying
-- the program: "Demo shop" with its owner demo@zeft.local, the program's legal
-- documents already accepted, a few films on sale and one pattern of the
-- maker's library (shared with every shop) with its file.
CREATE FUNCTION standin.seed_demo(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := 'de000000-0000-4000-8000-000000000001';
  owner uuid := 'de000000-0000-4000-8000-0000000000a1';
  library uuid := 'de000000-0000-4000-8000-00000000aa01';
  hood uuid := 'de000000-0000-4000-8000-0000000000c1';
BEGIN
  INSERT INTO api.shop_tiers (code, name, rank, discount_bp) VALUES ('standard', 'Standard', 1, 0);
  INSERT INTO api.shops (id, name, units, language, tier, country, contact_email)
  VALUES (shop, 'Demo shop', 'metric', 'ru', 'standard', 'RU', 'demo@zeft.local');
  INSERT INTO auth.accounts (id, email, password_hash, full_name, confirmed_at)
  VALUES (owner, 'demo@zeft.local', auth.hash_password(p_password), 'Demo User', standin.standin_now());
  UPDATE api.users SET shop_id = shop, role = 'owner' WHERE id = owner;

  INSERT INTO api.legal_documents (code, title, material_version, enforced_from, blocking) VALUES
    ('eula', 'Terms of Service and Licence Agreement', '2026-03', '2026-01-01T00:00:00Z', true),
    ('privacy', 'Privacy Policy', '2026-03', '2026-01-01T00:00:00Z', true),
    ('terms_of_sale', 'Terms of Sale', '2026-04', '2026-01-01T00:00:00Z', false);
  INSERT INTO api.legal_acceptances (user_id, document, version, context)
  SELECT owner, code, material_version, 'demo' FROM api.legal_documents;

  INSERT INTO api.sellable_products (code, name, film_type, width_in, length_ft, price_cents, currency, description, sort_order) VALUES
    ('PPF-GLOSS-60', 'Gloss PPF 60 in', 'ppf', '60.00', '50.00', 8900000, 'RUB', 'Clear gloss paint protection film', 1),
    ('PPF-MATTE-60', 'Matte PPF 60 in', 'ppf', '60.00', '50.00', 9600000, 'RUB', 'Satin finish paint protection film', 2),
    ('PPF-GLOSS-30', 'Gloss PPF 30 in', 'ppf', '30.00', '50.00', 4700000, 'RUB', 'Narrow roll for small parts', 3),
    ('WRAP-BLACK-60', 'Black gloss wrap 60 in', 'vinyl', '60.00', '82.00', 3200000, 'RUB', 'Colour change film', 4);
  INSERT INTO api.sellable_film (code, name, width_in, length_ft, price_cents, currency, sort_order) VALUES
    ('PPF-GLOSS-60', 'Gloss PPF 60 in', '60.00', '50.00', 8900000, 'RUB', 1),
    ('PPF-GLOSS-30', 'Gloss PPF 30 in', '30.00', '50.00', 4700000, 'RUB', 2);

  INSERT INTO api.libraries (id, slug, name, sort_order) VALUES (library, 'demo-ppf', 'Demo PPF', 1);
  INSERT INTO api.patterns (id, library_id, make, model, sub_model, series, year_start, year_end, area,
                            part_number, width_in, difficulty, description, source_file)
  VALUES (hood, library, 'Toyota', 'Camry', 'Sedan', 'XV70', 2018, 2023, 'exterior',
          'DEMO-HOOD-01', 58, 2, 'Hood', 'demo-camry-hood.svg');
  PERFORM standin.seed_version(hood, 'patterns', 'demo-ppf/' || hood,
    '<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="96" width="58in" height="40in" '
    'viewBox="0 0 5568 3840"><path id="Hood" d="M300 0 L5268 0 C5400 600 5568 2400 5500 3600 '
    'Q2784 3900 68 3600 C0 2400 168 600 300 0 Z" fill="none" stroke="#009846"/></svg>');

  RETURN json_build_object(
    'shop', shop,
    'account', json_build_object('id', owner, 'email', 'demo@zeft.local'),
    'pattern', hood);
END
$$;
