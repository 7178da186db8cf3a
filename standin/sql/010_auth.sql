-- Accounts and refresh tokens. Only the gateway reaches them, through the
-- SECURITY DEFINER functions below; passwords are bcrypt hashes, refresh
-- tokens are stored as SHA-256 digests.

CREATE TABLE auth.accounts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email text NOT NULL UNIQUE CHECK (email = lower(email) AND position('@' IN email) > 1),
  password_hash text NOT NULL,
  full_name text,
  confirmed_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE auth.accounts ENABLE ROW LEVEL SECURITY;
ALTER TABLE auth.accounts FORCE ROW LEVEL SECURITY;

CREATE TABLE auth.refresh_tokens (
  token_hash text PRIMARY KEY CHECK (token_hash ~ '^[0-9a-f]{64}$'),
  account_id uuid NOT NULL REFERENCES auth.accounts (id) ON DELETE CASCADE,
  -- One sign-in: every token its refreshes hand out carries the same session.
  session_id uuid,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  used_at timestamptz,
  revoked_at timestamptz
);
ALTER TABLE auth.refresh_tokens ENABLE ROW LEVEL SECURITY;
ALTER TABLE auth.refresh_tokens FORCE ROW LEVEL SECURITY;

CREATE FUNCTION auth.hash_password(p_password text) RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
  SELECT standin.crypt(p_password, standin.gen_salt('bf', 8))
$$;

CREATE TYPE auth.account AS (id uuid, email text, full_name text, confirmed boolean);

CREATE FUNCTION auth.sign_up(p_email text, p_password text, p_full_name text, p_confirmed boolean)
RETURNS auth.account
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  INSERT INTO auth.accounts (email, password_hash, full_name, confirmed_at)
  VALUES (lower(p_email), auth.hash_password(p_password), p_full_name,
          CASE WHEN p_confirmed THEN standin.standin_now() END)
  RETURNING id, email, full_name, confirmed_at IS NOT NULL
$$;

-- The account when the password matches; no row otherwise.
CREATE FUNCTION auth.check_password(p_email text, p_password text) RETURNS SETOF auth.account
LANGUAGE sql SECURITY DEFINER STABLE SET search_path = pg_catalog AS $$
  SELECT id, email, full_name, confirmed_at IS NOT NULL
    FROM auth.accounts
   WHERE email = lower(p_email) AND password_hash = standin.crypt(p_password, password_hash)
$$;

CREATE FUNCTION auth.account_by_id(p_id uuid) RETURNS SETOF auth.account
LANGUAGE sql SECURITY DEFINER STABLE SET search_path = pg_catalog AS $$
  SELECT id, email, full_name, confirmed_at IS NOT NULL FROM auth.accounts WHERE id = p_id
$$;

CREATE FUNCTION auth.store_refresh(p_account uuid, p_hash text, p_session uuid) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  INSERT INTO auth.refresh_tokens (token_hash, account_id, session_id) VALUES (p_hash, p_account, p_session)
$$;

-- Spends a refresh token: its account and session when it was live, no row
-- when it was unknown, already used, revoked or older than 30 days.
CREATE FUNCTION auth.spend_refresh(p_hash text) RETURNS TABLE (account_id uuid, session_id uuid)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  UPDATE auth.refresh_tokens t SET used_at = standin.standin_now()
   WHERE t.token_hash = p_hash AND t.used_at IS NULL AND t.revoked_at IS NULL
     AND t.created_at > standin.standin_now() - interval '30 days'
  RETURNING t.account_id, t.session_id
$$;

-- After a password change: every live refresh token of the account is revoked
-- but those of the session that changed it (p_keep; null keeps none). Answers
-- every other session of the account, whose access tokens end with it.
CREATE FUNCTION auth.revoke_other_sessions(p_account uuid, p_keep uuid) RETURNS SETOF uuid
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  UPDATE auth.refresh_tokens SET revoked_at = standin.standin_now()
   WHERE account_id = p_account AND revoked_at IS NULL
     AND (p_keep IS NULL OR session_id IS DISTINCT FROM p_keep);
  SELECT DISTINCT session_id FROM auth.refresh_tokens
   WHERE account_id = p_account AND session_id IS NOT NULL
     AND (p_keep IS NULL OR session_id <> p_keep)
$$;

CREATE FUNCTION auth.revoke_refresh(p_hash text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  UPDATE auth.refresh_tokens SET revoked_at = standin.standin_now()
   WHERE token_hash = p_hash AND revoked_at IS NULL
$$;

CREATE FUNCTION auth.update_account(p_id uuid, p_password text, p_full_name text) RETURNS SETOF auth.account
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  UPDATE auth.accounts
     SET password_hash = CASE WHEN p_password IS NULL THEN password_hash ELSE auth.hash_password(p_password) END,
         full_name = coalesce(p_full_name, full_name)
   WHERE id = p_id
  RETURNING id, email, full_name, confirmed_at IS NOT NULL
$$;

GRANT EXECUTE ON FUNCTION
  auth.sign_up(text, text, text, boolean),
  auth.check_password(text, text),
  auth.account_by_id(uuid),
  auth.store_refresh(uuid, text, uuid),
  auth.spend_refresh(text),
  auth.revoke_other_sessions(uuid, uuid),
  auth.revoke_refresh(text),
  auth.update_account(uuid, text, text)
TO zeft_gateway;
