-- "account": the base seed, plus shop contact details and a support window,
-- a user who must change the password, accounts with a pending, a rejected
-- and an approved application, an anonymous pending application, a pending
-- invitation and the legal documents (one blocking).
CREATE FUNCTION standin.seed_account(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  hash text := auth.hash_password(p_password);
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
BEGIN
  UPDATE api.shops SET country = 'GB', phone = '+44 113 496 0000', contact_email = 'desk@beta.test',
                       support_until = '2031-03-01T12:00:00Z' WHERE id = beta;
  UPDATE api.shops SET country = 'RU' WHERE id = alpha;
  INSERT INTO auth.accounts (id, email, password_hash, full_name, confirmed_at) VALUES
    ('d4d4d4d4-0000-4000-8000-0000000000d1', 'newpass@alpha.test', hash, 'Must Change', standin.standin_now()),
    ('d4d4d4d4-0000-4000-8000-0000000000d2', 'pending@apply.test', hash, 'Pending Applicant', standin.standin_now()),
    ('d4d4d4d4-0000-4000-8000-0000000000d3', 'rejected@apply.test', hash, 'Rejected Applicant', standin.standin_now()),
    ('d4d4d4d4-0000-4000-8000-0000000000d4', 'approved@apply.test', hash, 'Approved Applicant', standin.standin_now()),
    ('d4d4d4d4-0000-4000-8000-0000000000d5', 'invited@nowhere.test', hash, 'Invited Person', standin.standin_now());
  UPDATE api.users SET shop_id = alpha, role = 'operator', must_change_password = true
   WHERE id = 'd4d4d4d4-0000-4000-8000-0000000000d1';
  INSERT INTO api.shop_applications (user_id, reference_code, status, business_name, email, phone, country, rejection_reason, decided_at) VALUES
    ('d4d4d4d4-0000-4000-8000-0000000000d2', 'PEND-0000-0001', 'pending', 'Pending Tint', 'pending@apply.test', '+7 900 000 0001', 'RU', NULL, NULL),
    ('d4d4d4d4-0000-4000-8000-0000000000d3', 'REJE-0000-0002', 'rejected', 'Rejected Tint', 'rejected@apply.test', '+7 900 000 0002', 'RU', 'We could not confirm the business.', standin.standin_now()),
    ('d4d4d4d4-0000-4000-8000-0000000000d4', 'APPR-0000-0003', 'approved', 'Approved Tint', 'approved@apply.test', '+7 900 000 0003', 'RU', NULL, standin.standin_now()),
    (NULL, 'AB12-CD34-EF56', 'pending', 'Walk-in Wraps', 'walkin@apply.test', '+49 30 000000', 'DE', NULL, NULL);
  INSERT INTO api.shop_invites (code, shop_id, email, full_name, role, invited_by) VALUES
    ('INVT-ALPH-0001', alpha, 'invited@nowhere.test', 'Invited Person', 'operator', 'a1a1a1a1-0000-4000-8000-0000000000a1');
  INSERT INTO api.legal_documents (code, title, material_version, enforced_from, blocking) VALUES
    ('terms', 'Terms of service', '2026-01', '2026-01-01T00:00:00Z', true),
    ('privacy', 'Privacy notice', '2026-02', NULL, false);
  RETURN (base::jsonb || jsonb_build_object(
    'supportUntil', json_build_object('beta', '2031-03-01T12:00:00Z'),
    'inviteCode', 'INVT-ALPH-0001',
    'referenceCode', 'AB12-CD34-EF56',
    'more', json_build_object(
      'mustChange', json_build_object('id', 'd4d4d4d4-0000-4000-8000-0000000000d1', 'email', 'newpass@alpha.test'),
      'pending', json_build_object('id', 'd4d4d4d4-0000-4000-8000-0000000000d2', 'email', 'pending@apply.test'),
      'rejected', json_build_object('id', 'd4d4d4d4-0000-4000-8000-0000000000d3', 'email', 'rejected@apply.test'),
      'approved', json_build_object('id', 'd4d4d4d4-0000-4000-8000-0000000000d4', 'email', 'approved@apply.test'),
      'invited', json_build_object('id', 'd4d4d4d4-0000-4000-8000-0000000000d5', 'email', 'invited@nowhere.test'))))::json;
END
$$;
