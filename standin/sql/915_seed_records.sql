-- "records": the base seed, plus the shops' letterheads, rates, price lists,
-- workers and difficulty levels, and patterns with stored versions to pin to
-- jobs (two versions of an Alpha pattern, one of Beta's, one of a maker's
-- library pattern).
CREATE FUNCTION standin.seed_records(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
  alpha_pattern uuid := 'a1a1a1a1-5555-4000-8000-000000000001';
  beta_pattern uuid := 'b2b2b2b2-5555-4000-8000-000000000001';
  library_pattern uuid := 'f0f0f0f0-5555-4000-8000-000000000001';
BEGIN
  UPDATE api.shops SET website = 'https://alpha.example', legal_form = 'OOO', legal_name = 'Alpha Film LLC',
                       tax_number = '7701234567', quote_terms = 'Half up front.', quote_valid_days = 14,
                       labour_rate = 2500, labour_cost = 900.5, waste_factor = NULL, material_markup = 1.3,
                       quote_currency = 'RUB', tax_label = 'VAT', tax_rate = 20, card_fee_rate = NULL, film_basis = 'sqft'
   WHERE id = alpha;
  UPDATE api.shops SET legal_name = 'Beta Wraps Ltd', labour_rate = 95, waste_factor = 0.15, quote_currency = 'GBP',
                       ship_line1 = '1 Beta Street', ship_city = 'Leeds', ship_country = 'GB'
   WHERE id = beta;
  INSERT INTO api.shop_materials (shop_id, name, cost_per_sqft, currency, is_active) VALUES
    (alpha, 'Gloss PPF', 12.5, 'RUB', true),
    (alpha, 'Matte PPF', 14, 'RUB', false),
    (beta, 'Beta film', 3.25, 'GBP', true);
  INSERT INTO api.shop_workers (shop_id, name, norm_hour_rate, pay_kind, pay_percent, pay_hourly) VALUES
    (alpha, 'Ivan', 2500, 'percent', 30, NULL),
    (beta, 'Bob', NULL, 'hourly', NULL, 18.5);
  INSERT INTO api.shop_difficulty (shop_id, level, name, multiplier) VALUES
    (alpha, 1, 'Easy', 1),
    (alpha, 2, 'Normal', 1.25),
    (alpha, 3, 'Hard', 1.6),
    (beta, 1, 'Standard', 1);
  INSERT INTO api.patterns (id, owner_shop_id, make, model, year_start) VALUES
    (alpha_pattern, alpha, 'Toyota', 'Camry', 2021),
    (beta_pattern, beta, 'BMW', 'X5', 2019),
    (library_pattern, NULL, 'Kia', 'Rio', 2017);
  INSERT INTO api.pattern_versions (id, pattern_id, version, storage_bucket, storage_path, checksum, units_per_inch, created_at) VALUES
    ('a1a1a1a1-7777-4000-8000-000000000001', alpha_pattern, 1, 'shop-patterns',
     alpha || '/' || alpha_pattern || '/' || repeat('1', 64) || '.svg', repeat('1', 64), 96, standin.standin_now() - interval '2 days'),
    ('a1a1a1a1-7777-4000-8000-000000000002', alpha_pattern, 2, 'shop-patterns',
     alpha || '/' || alpha_pattern || '/' || repeat('2', 64) || '.svg', repeat('2', 64), 25.4, standin.standin_now() - interval '1 day'),
    ('b2b2b2b2-7777-4000-8000-000000000001', beta_pattern, 1, 'shop-patterns',
     beta || '/' || beta_pattern || '/' || repeat('3', 64) || '.svg', repeat('3', 64), 96, standin.standin_now()),
    ('f0f0f0f0-7777-4000-8000-000000000001', library_pattern, 1, 'patterns',
     'library/' || repeat('4', 64) || '.svg', repeat('4', 64), 72, standin.standin_now());
  RETURN (base::jsonb || jsonb_build_object(
    'patterns', json_build_object('alpha', alpha_pattern, 'beta', beta_pattern, 'library', library_pattern),
    'versions', json_build_object(
      'alpha1', 'a1a1a1a1-7777-4000-8000-000000000001',
      'alpha2', 'a1a1a1a1-7777-4000-8000-000000000002',
      'beta1', 'b2b2b2b2-7777-4000-8000-000000000001',
      'library1', 'f0f0f0f0-7777-4000-8000-000000000001')))::json;
END
$$;
