-- Stored objects. Each bucket is one row of storage.buckets: its size limit,
-- the content types it takes (null: any), whether an upload replaces an
-- existing object, and the rule functions that decide reading and writing.
-- A rule is a function (p_bucket text, p_path text) RETURNS boolean that runs
-- with the caller's claims; later buckets bring their own rules.

CREATE TABLE storage.buckets (
  id text PRIMARY KEY CHECK (id ~ '^[a-z0-9][a-z0-9_-]*$'),
  size_limit bigint NOT NULL CHECK (size_limit > 0),
  content_types text[],
  replaces boolean NOT NULL DEFAULT false,
  read_rule regproc NOT NULL,
  write_rule regproc NOT NULL
);
ALTER TABLE storage.buckets ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.buckets FORCE ROW LEVEL SECURITY;
CREATE POLICY buckets_read ON storage.buckets FOR SELECT TO zeft_anon, zeft_user, zeft_gateway USING (true);
GRANT SELECT ON storage.buckets TO zeft_anon, zeft_user, zeft_gateway;
INSERT INTO standin.kept_tables VALUES ('storage.buckets');

CREATE TABLE storage.objects (
  bucket_id text NOT NULL REFERENCES storage.buckets (id) ON DELETE CASCADE,
  name text NOT NULL,
  owner uuid DEFAULT api.auth_uid(),
  content_type text NOT NULL,
  size bigint NOT NULL,
  data bytea NOT NULL,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  updated_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  PRIMARY KEY (bucket_id, name)
);
ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.objects FORCE ROW LEVEL SECURITY;

-- Whether the caller may read ('read') or write ('write') the path in the
-- bucket; false for an unknown bucket or operation.
CREATE FUNCTION storage.allowed(p_bucket text, p_path text, p_op text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  rule regproc;
  ok boolean;
BEGIN
  SELECT CASE p_op WHEN 'read' THEN read_rule WHEN 'write' THEN write_rule END
    INTO rule FROM storage.buckets WHERE id = p_bucket;
  IF rule IS NULL THEN
    RETURN false;
  END IF;
  EXECUTE format('SELECT %s($1, $2)', rule) INTO ok USING p_bucket, p_path;
  RETURN coalesce(ok, false);
END
$$;
GRANT EXECUTE ON FUNCTION storage.allowed(text, text, text) TO zeft_anon, zeft_user;

CREATE POLICY objects_read ON storage.objects FOR SELECT TO zeft_anon, zeft_user
  USING (storage.allowed(bucket_id, name, 'read'));
CREATE POLICY objects_insert ON storage.objects FOR INSERT TO zeft_anon, zeft_user
  WITH CHECK (storage.allowed(bucket_id, name, 'write'));
CREATE POLICY objects_update ON storage.objects FOR UPDATE TO zeft_anon, zeft_user
  USING (storage.allowed(bucket_id, name, 'write')) WITH CHECK (storage.allowed(bucket_id, name, 'write'));
CREATE POLICY objects_delete ON storage.objects FOR DELETE TO zeft_anon, zeft_user
  USING (storage.allowed(bucket_id, name, 'write'));
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects TO zeft_anon, zeft_user;

-- A shop's objects live under its shop id: "<shop id>/...".
CREATE FUNCTION storage.rule_shop_folder(p_bucket text, p_path text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT api.my_shop() IS NOT NULL AND split_part(p_path, '/', 1) = api.my_shop()::text
$$;
GRANT EXECUTE ON FUNCTION storage.rule_shop_folder(text, text) TO zeft_anon, zeft_user;

-- An object reached through a signed address: the address's token was checked
-- by the gateway, which alone may call this.
CREATE FUNCTION storage.signed_object(p_bucket text, p_path text)
RETURNS TABLE (content_type text, data bytea)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT o.content_type, o.data FROM storage.objects o WHERE o.bucket_id = p_bucket AND o.name = p_path
$$;
GRANT EXECUTE ON FUNCTION storage.signed_object(text, text) TO zeft_gateway;

-- Probe buckets: a small one that keeps existing objects and one that replaces them.
INSERT INTO storage.buckets (id, size_limit, content_types, replaces, read_rule, write_rule) VALUES
  ('probe-keep', 1024, ARRAY['text/plain', 'application/octet-stream'], false,
   'storage.rule_shop_folder', 'storage.rule_shop_folder'),
  ('probe-replace', 1024, NULL, true,
   'storage.rule_shop_folder', 'storage.rule_shop_folder');
