-- "legal": the account seed with the program's own document codes in place of
-- its legal rows: the terms of service enforced and blocking, the terms of
-- sale outstanding from a later date, and a privacy policy marked blocking
-- whose enforcement date is not set yet.
CREATE FUNCTION standin.seed_legal(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  made json := standin.seed_account(p_password);
BEGIN
  DELETE FROM api.legal_documents;
  INSERT INTO api.legal_documents (code, title, material_version, enforced_from, blocking) VALUES
    ('eula', 'Terms of Service and Licence Agreement', '2026-03', '2026-01-01T00:00:00Z', true),
    ('privacy', 'Privacy Policy', '2026-03', NULL, true),
    ('terms_of_sale', 'Terms of Sale', '2026-04', '2031-06-15T09:00:00Z', false);
  RETURN made;
END
$$;
