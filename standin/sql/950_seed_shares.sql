-- "shares": the patterns seed plus pattern requests, friendships and shared
-- files. Alpha has asked for two vehicles (one drawn, one waiting with two
-- photographs); Beta for two more (one being drawn, one declined with a
-- reason). Alpha and Beta are friends; shop Gamma has asked Alpha and waits;
-- shop Delta knows nobody. Beta has sent Alpha its A4 hood (unopened, with a
-- note and a message) and Alpha has sent Beta the Transit kit (waiting) and
-- earlier the Camry hood (declined).
CREATE FUNCTION standin.seed_shares(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_patterns(p_password);
  hash text := auth.hash_password(p_password);
  now_ timestamptz := standin.standin_now();
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
  gamma uuid := 'c4c4c4c4-0000-4000-8000-000000000003';
  delta uuid := 'd5d5d5d5-0000-4000-8000-000000000004';
  gamma_owner uuid := 'c4c4c4c4-0000-4000-8000-0000000000c1';
  delta_owner uuid := 'd5d5d5d5-0000-4000-8000-0000000000d1';
  transit uuid := '33333333-0000-4000-8000-0000000000d1';
  fork uuid := '33333333-0000-4000-8000-0000000000d2';
  audi uuid := '33333333-0000-4000-8000-0000000000e1';
  drawn uuid := '55555555-0000-4000-8000-000000000001';
  waiting uuid := '55555555-0000-4000-8000-000000000002';
  drawing uuid := '55555555-0000-4000-8000-000000000003';
  refused uuid := '55555555-0000-4000-8000-000000000004';
  with_beta uuid := '66666666-0000-4000-8000-000000000001';
  from_gamma uuid := '66666666-0000-4000-8000-000000000002';
  to_alpha uuid := '77777777-0000-4000-8000-000000000001';
  to_beta uuid := '77777777-0000-4000-8000-000000000002';
  declined uuid := '77777777-0000-4000-8000-000000000003';
  v api.pattern_versions;
BEGIN
  INSERT INTO api.shops (id, name, units, language, tier) VALUES
    (gamma, 'Gamma Tint', 'metric', 'ru', NULL),
    (delta, 'Delta Detail', 'imperial', 'en', NULL);
  INSERT INTO auth.accounts (id, email, password_hash, full_name, confirmed_at) VALUES
    (gamma_owner, 'owner@gamma.test', hash, 'Gamma Owner', now_),
    (delta_owner, 'owner@delta.test', hash, 'Delta Owner', now_);
  UPDATE api.users SET shop_id = gamma, role = 'owner' WHERE id = gamma_owner;
  UPDATE api.users SET shop_id = delta, role = 'owner' WHERE id = delta_owner;

  INSERT INTO api.pattern_requests (id, shop_id, make, model, sub_model, year_start, year_end, note, status,
                                    decline_reason, decided_at, created_at) VALUES
    (drawn, alpha, 'Lada', 'Vesta', 'SW Cross', 2017, 2022, 'Full front', 'fulfilled', NULL,
     now_ - interval '20 days', now_ - interval '40 days'),
    (waiting, alpha, 'Haval', 'Jolion', NULL, 2021, NULL, NULL, 'pending', NULL, NULL, now_ - interval '3 days'),
    (drawing, beta, 'Geely', 'Monjaro', NULL, 2022, NULL, NULL, 'in_progress', NULL, NULL, now_ - interval '10 days'),
    (refused, beta, 'Moskvich', '3', NULL, 2022, NULL, NULL, 'declined', 'The same body as the JAC JS4 kit already in the library',
     now_ - interval '5 days', now_ - interval '12 days');
  INSERT INTO storage.objects (bucket_id, name, content_type, size, data) VALUES
    ('pattern-requests', alpha || '/' || waiting || '/seed-front.jpg', 'image/jpeg', 3, '\xffd8ff'::bytea),
    ('pattern-requests', alpha || '/' || waiting || '/seed-side.jpg', 'image/jpeg', 3, '\xffd8ff'::bytea);
  INSERT INTO api.pattern_request_photos (request_id, storage_path, kind, byte_size, created_at) VALUES
    (waiting, alpha || '/' || waiting || '/seed-front.jpg', 'front', 3, now_ - interval '3 days'),
    (waiting, alpha || '/' || waiting || '/seed-side.jpg', 'side', 3, now_ - interval '3 days');

  INSERT INTO api.shop_friendships (id, requester_shop_id, addressee_shop_id, status, created_at, answered_at) VALUES
    (with_beta, beta, alpha, 'accepted', now_ - interval '30 days', now_ - interval '29 days'),
    (from_gamma, gamma, alpha, 'pending', now_ - interval '2 days', NULL);

  SELECT * INTO v FROM api.pattern_versions WHERE pattern_id = audi ORDER BY version DESC LIMIT 1;
  INSERT INTO api.pattern_shares (id, from_shop_id, to_shop_id, pattern_id, version_id, bucket, path, checksum, title, meta,
                                  note, status, created_at) VALUES
    (to_alpha, beta, alpha, audi, v.id, v.storage_bucket, v.storage_path, v.checksum, 'Audi A4 hood',
     '{"make": "Audi", "model": "A4", "series": "B9", "yearStart": 2016, "yearEnd": 2023, "area": "exterior", "widthIn": 58}',
     'For the A4 on Friday — the edges are trimmed 2 mm', 'sent', now_ - interval '1 day');
  INSERT INTO api.share_messages (share_id, shop_id, body, created_at) VALUES
    (to_alpha, beta, 'Tell me whether the mirrors fit.', now_ - interval '20 hours');

  SELECT * INTO v FROM api.pattern_versions WHERE pattern_id = transit ORDER BY version DESC LIMIT 1;
  INSERT INTO api.pattern_shares (id, from_shop_id, to_shop_id, pattern_id, version_id, bucket, path, checksum, title, meta,
                                  note, status, created_at) VALUES
    (to_beta, alpha, beta, transit, v.id, v.storage_bucket, v.storage_path, v.checksum, 'Transit van kit',
     '{"make": "Ford", "model": "Transit", "yearStart": 2014, "yearEnd": 2020}', NULL, 'sent', now_ - interval '2 days');
  SELECT * INTO v FROM api.pattern_versions WHERE pattern_id = fork ORDER BY version DESC LIMIT 1;
  INSERT INTO api.pattern_shares (id, from_shop_id, to_shop_id, pattern_id, version_id, bucket, path, checksum, title, meta,
                                  note, status, completed_at, created_at) VALUES
    (declined, alpha, beta, fork, v.id, v.storage_bucket, v.storage_path, v.checksum, 'Camry hood, our cut',
     '{"make": "Toyota", "model": "Camry", "yearStart": 2018, "yearEnd": 2023}', NULL, 'declined',
     now_ - interval '8 days', now_ - interval '9 days');

  RETURN (base::jsonb || jsonb_build_object(
    'shops', (base -> 'shops')::jsonb || jsonb_build_object('gamma', gamma, 'delta', delta),
    'more', json_build_object(
      'gammaOwner', json_build_object('id', gamma_owner, 'email', 'owner@gamma.test'),
      'deltaOwner', json_build_object('id', delta_owner, 'email', 'owner@delta.test')),
    'requests', json_build_object('drawn', drawn, 'waiting', waiting, 'drawing', drawing, 'refused', refused),
    'friendships', json_build_object('withBeta', with_beta, 'fromGamma', from_gamma),
    'shares', json_build_object('toAlpha', to_alpha, 'toBeta', to_beta, 'declined', declined)))::json;
END
$$;
