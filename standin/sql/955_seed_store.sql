-- "store": the base seed plus the film store: films, a tool and a consumable
-- in the product list (one film limited to 3 a order, the consumable out of
-- stock), Alpha's orders in each shipping state, and no street address for
-- Alpha (its address record is there, its street line empty).
CREATE FUNCTION standin.seed_store(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  now_ timestamptz := standin.standin_now();
BEGIN
  INSERT INTO api.sellable_products (code, name, kind, width_in, length_ft, price_cents, currency, description, available,
                                     max_quantity, sort_order, active) VALUES
    ('PPF-60', 'Clear PPF 60 in', 'film', '60.00', '50.00', 8900000, 'RUB', 'Gloss, 190 µm, self-healing top coat', 12, 3, 1, true),
    ('MATTE-30', 'Matte PPF 30 in', 'film', '30.00', '25.00', 2345050, 'RUB', NULL, NULL, NULL, 2, true),
    ('SQ-GOLD', 'Gold squeegee', 'tool', NULL, NULL, 150000, 'RUB', 'Felt edge, 10 cm', 40, 10, 3, true),
    ('SLIP-1L', 'Slip solution 1 l', 'accessory', NULL, NULL, 90000, 'RUB', NULL, 0, 5, 4, true);
  INSERT INTO api.film_orders (shop_id, product_code, product_name, width_in, length_ft, quantity, unit_price_cents,
                               currency, status, carrier, tracking_number, shipped_at, delivered_at, created_at) VALUES
    (alpha, 'PPF-60', 'Clear PPF 60 in', '60.00', '50.00', 1, 8900000, 'RUB', 'paid', NULL, NULL, NULL, NULL,
     now_ - interval '2 days'),
    (alpha, 'MATTE-30', 'Matte PPF 30 in', '30.00', '25.00', 2, 2345050, 'RUB', 'shipped', 'CDEK', '1098765432',
     now_ - interval '6 days', NULL, now_ - interval '8 days'),
    (alpha, 'PPF-60', 'Clear PPF 60 in', '60.00', '50.00', 1, 8900000, 'RUB', 'delivered', NULL, 'RU123456789',
     now_ - interval '30 days', now_ - interval '26 days', now_ - interval '32 days');
  RETURN base;
END
$$;
