-- Roles, schemas and the helpers every later file relies on.
--
-- Files in this folder are loaded in name order by the cluster's superuser.
-- Rules for every file:
--   * Only schema `api` is reachable through /table and /rpc. `auth`, `storage`
--     and `standin` are private: the gateway reaches them through fixed
--     statements and functions only.
--   * Every table gets ENABLE and FORCE ROW LEVEL SECURITY plus its policies.
--   * Functions are not executable by PUBLIC (see the default privileges
--     below): grant EXECUTE to zeft_user / zeft_anon explicitly.
--   * Refusals are RAISE EXCEPTION 'ZEFT_<CODE>: <sentence>'.
--   * Time comes from standin.standin_now(), which the test clock moves.

CREATE ROLE zeft_anon NOLOGIN;
CREATE ROLE zeft_user NOLOGIN;
-- The gateway logs in as zeft_gateway and becomes one of the two request roles
-- per transaction (SET LOCAL ROLE). Its password is set at start-up.
CREATE ROLE zeft_gateway LOGIN NOINHERIT;
GRANT zeft_anon, zeft_user TO zeft_gateway;

ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM PUBLIC;

CREATE SCHEMA api;
CREATE SCHEMA auth;
CREATE SCHEMA storage;
CREATE SCHEMA standin;

CREATE EXTENSION pgcrypto WITH SCHEMA standin;

GRANT USAGE ON SCHEMA api TO zeft_anon, zeft_user;
GRANT USAGE ON SCHEMA standin TO zeft_anon, zeft_user, zeft_gateway;
GRANT USAGE ON SCHEMA auth TO zeft_gateway;
GRANT USAGE ON SCHEMA storage TO zeft_anon, zeft_user, zeft_gateway;

-- The request's clock: the gateway sets standin.now per transaction (moved by
-- the test clock); outside a request it is the database's own.
CREATE FUNCTION standin.standin_now() RETURNS timestamptz
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT coalesce(nullif(current_setting('standin.now', true), '')::timestamptz, now())
$$;
GRANT EXECUTE ON FUNCTION standin.standin_now() TO zeft_anon, zeft_user, zeft_gateway;

-- The signed-in account of the request (null when anonymous).
CREATE FUNCTION api.auth_uid() RETURNS uuid
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT nullif(nullif(current_setting('request.jwt.claims', true), '')::json ->> 'sub', '')::uuid
$$;
GRANT EXECUTE ON FUNCTION api.auth_uid() TO zeft_anon, zeft_user, zeft_gateway;

-- Tables that /__test/reset keeps (declarations rather than data).
CREATE TABLE standin.kept_tables (
  table_name regclass PRIMARY KEY
);
ALTER TABLE standin.kept_tables ENABLE ROW LEVEL SECURITY;
ALTER TABLE standin.kept_tables FORCE ROW LEVEL SECURITY;

-- Empties every data table of api, auth and storage (not the kept ones).
CREATE FUNCTION standin.reset_data() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  names text;
BEGIN
  SELECT string_agg(c.oid::regclass::text, ', ')
    INTO names
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname IN ('api', 'auth', 'storage') AND c.relkind IN ('r', 'p')
     AND c.oid NOT IN (SELECT table_name FROM standin.kept_tables);
  IF names IS NOT NULL THEN
    EXECUTE 'TRUNCATE ' || names || ' RESTART IDENTITY CASCADE';
  END IF;
END
$$;

-- Runs the seed function standin.seed_<name>(password) and answers what it made.
CREATE FUNCTION standin.seed(p_name text, p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  fn regprocedure;
  made json;
BEGIN
  SELECT p.oid::regprocedure INTO fn
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = 'standin' AND p.proname = 'seed_' || p_name
     AND p.pronargs = 1 AND p.proargtypes[0] = 'text'::regtype;
  IF fn IS NULL THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: There is no seed named "%".', p_name USING ERRCODE = '22023';
  END IF;
  EXECUTE format('SELECT %s($1)', fn::regproc) INTO made USING p_password;
  RETURN made;
END
$$;
