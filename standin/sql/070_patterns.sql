-- Patterns: the maker's libraries, each shop's own patterns, their versions
-- (files named by their SHA-256 in "shop-patterns", never overwritten), the
-- maker's library files in "patterns" (readable only after a download grant),
-- the artwork in "pattern-images", and the customer jobs versions are pinned to.
--
-- The customer-job tables may already exist (the work-record calls bring the
-- full ones); only what pinning needs is made here when they are missing.

CREATE TABLE api.libraries (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  slug text NOT NULL UNIQUE,
  name text NOT NULL,
  sort_order integer NOT NULL DEFAULT 0
);
ALTER TABLE api.libraries ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.libraries FORCE ROW LEVEL SECURITY;
CREATE POLICY libraries_read ON api.libraries FOR SELECT TO zeft_user USING (true);
GRANT SELECT ON api.libraries TO zeft_user;

CREATE TABLE api.patterns (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  owner_shop_id uuid REFERENCES api.shops (id) ON DELETE CASCADE,
  library_id uuid REFERENCES api.libraries (id),
  archived_at timestamptz,
  make text NOT NULL,
  model text NOT NULL,
  sub_model text,
  trim text,
  series text,
  year_start integer NOT NULL,
  year_end integer,
  area text NOT NULL DEFAULT 'other',
  part_number text,
  width_in numeric,
  difficulty smallint,
  description text,
  source_file text,
  title text,
  current_version_id uuid,
  map_path text,
  photo_path text,
  derived_from_pattern_id uuid REFERENCES api.patterns (id) ON DELETE SET NULL,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  CHECK (owner_shop_id IS NULL OR library_id IS NULL)
);
ALTER TABLE api.patterns ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.patterns FORCE ROW LEVEL SECURITY;
-- A shop sees the maker's library patterns and its own.
CREATE POLICY patterns_read ON api.patterns FOR SELECT TO zeft_user
  USING (api.my_shop() IS NOT NULL AND (owner_shop_id IS NULL OR owner_shop_id = api.my_shop()));
-- The one column a client writes directly: putting its own pattern away.
CREATE POLICY patterns_put_away ON api.patterns FOR UPDATE TO zeft_user
  USING (owner_shop_id = api.my_shop()) WITH CHECK (owner_shop_id = api.my_shop());
GRANT SELECT ON api.patterns TO zeft_user;
GRANT UPDATE (archived_at) ON api.patterns TO zeft_user;

CREATE TABLE api.pattern_versions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  pattern_id uuid NOT NULL REFERENCES api.patterns (id) ON DELETE CASCADE,
  version integer NOT NULL,
  storage_bucket text NOT NULL,
  storage_path text NOT NULL,
  checksum text NOT NULL CHECK (checksum ~ '^[0-9a-f]{64}$'),
  byte_size bigint,
  bbox_mm jsonb,
  node_count integer,
  units_per_inch numeric,
  note text,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  UNIQUE (pattern_id, version)
);
ALTER TABLE api.pattern_versions ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.pattern_versions FORCE ROW LEVEL SECURITY;
CREATE POLICY pattern_versions_read ON api.pattern_versions FOR SELECT TO zeft_user
  USING (EXISTS (SELECT 1 FROM api.patterns p WHERE p.id = pattern_id));
GRANT SELECT ON api.pattern_versions TO zeft_user;

ALTER TABLE api.patterns ADD FOREIGN KEY (current_version_id) REFERENCES api.pattern_versions (id) ON DELETE SET NULL;

-- One row per pattern with the pattern it was copied from as origin_ columns.
CREATE VIEW api.patterns_with_origin WITH (security_invoker = true) AS
  SELECT p.*,
         o.make AS origin_make, o.model AS origin_model,
         o.year_start AS origin_year_start, o.year_end AS origin_year_end
    FROM api.patterns p
    LEFT JOIN api.patterns o ON o.id = p.derived_from_pattern_id;
GRANT SELECT ON api.patterns_with_origin TO zeft_user;

-- ---- customer jobs, as far as pinning needs them ----

DO $$
BEGIN
  IF to_regclass('api.projects') IS NULL THEN
    CREATE TABLE api.projects (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      shop_id uuid NOT NULL DEFAULT api.my_shop() REFERENCES api.shops (id) ON DELETE CASCADE,
      name text NOT NULL,
      archived_at timestamptz,
      created_at timestamptz NOT NULL DEFAULT standin.standin_now()
    );
    ALTER TABLE api.projects ENABLE ROW LEVEL SECURITY;
    ALTER TABLE api.projects FORCE ROW LEVEL SECURITY;
    CREATE POLICY projects_own ON api.projects FOR ALL TO zeft_user
      USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
    GRANT SELECT, INSERT, UPDATE ON api.projects TO zeft_user;
  END IF;
  IF to_regclass('api.project_patterns') IS NULL THEN
    CREATE TABLE api.project_patterns (
      project_id uuid NOT NULL REFERENCES api.projects (id) ON DELETE CASCADE,
      pattern_version_id uuid NOT NULL REFERENCES api.pattern_versions (id),
      created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
      PRIMARY KEY (project_id, pattern_version_id)
    );
    ALTER TABLE api.project_patterns ENABLE ROW LEVEL SECURITY;
    ALTER TABLE api.project_patterns FORCE ROW LEVEL SECURITY;
    CREATE POLICY project_patterns_own ON api.project_patterns FOR ALL TO zeft_user
      USING (EXISTS (SELECT 1 FROM api.projects j WHERE j.id = project_id))
      WITH CHECK (EXISTS (SELECT 1 FROM api.projects j WHERE j.id = project_id)
                  AND EXISTS (SELECT 1 FROM api.pattern_versions v WHERE v.id = pattern_version_id));
    GRANT SELECT, INSERT, DELETE ON api.project_patterns TO zeft_user;
  END IF;
END
$$;

-- ---- storage ----

-- Download grants for the maker's library files: issue_pattern_download makes
-- one per account and object; the bucket's read rule asks for it.
CREATE TABLE storage.download_grants (
  account uuid NOT NULL,
  bucket text NOT NULL,
  name text NOT NULL,
  expires_at timestamptz NOT NULL,
  PRIMARY KEY (account, bucket, name)
);
ALTER TABLE storage.download_grants ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.download_grants FORCE ROW LEVEL SECURITY;

CREATE FUNCTION storage.rule_download_grant(p_bucket text, p_path text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM storage.download_grants g
                  WHERE g.account = api.auth_uid() AND g.bucket = p_bucket AND g.name = p_path
                    AND g.expires_at > standin.standin_now())
$$;
GRANT EXECUTE ON FUNCTION storage.rule_download_grant(text, text) TO zeft_anon, zeft_user;

CREATE FUNCTION storage.rule_signed_in_shop(p_bucket text, p_path text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT api.my_shop() IS NOT NULL
$$;
GRANT EXECUTE ON FUNCTION storage.rule_signed_in_shop(text, text) TO zeft_anon, zeft_user;

CREATE FUNCTION storage.rule_nobody(p_bucket text, p_path text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT false
$$;
GRANT EXECUTE ON FUNCTION storage.rule_nobody(text, text) TO zeft_anon, zeft_user;

INSERT INTO storage.buckets (id, size_limit, content_types, replaces, read_rule, write_rule) VALUES
  ('shop-patterns', 33554432, ARRAY['image/svg+xml'], false, 'storage.rule_shop_folder', 'storage.rule_shop_folder'),
  ('patterns', 33554432, ARRAY['image/svg+xml'], false, 'storage.rule_download_grant', 'storage.rule_nobody'),
  ('pattern-images', 8388608, ARRAY['image/png', 'image/jpeg', 'image/webp'], false, 'storage.rule_signed_in_shop', 'storage.rule_nobody');

-- ---- procedures ----

-- The caller's shop, or the refusal "ZEFT_NO_SHOP".
CREATE FUNCTION standin.require_shop() RETURNS uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := api.my_shop();
BEGIN
  IF shop IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NO_SHOP: This account is not part of a shop yet.';
  END IF;
  RETURN shop;
END
$$;
GRANT EXECUTE ON FUNCTION standin.require_shop() TO zeft_user;

-- The caller's own pattern, locked; "ZEFT_NOT_FOUND" for any other.
CREATE FUNCTION standin.own_pattern(p_pattern_id uuid) RETURNS api.patterns
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.require_shop();
  found api.patterns;
BEGIN
  SELECT * INTO found FROM api.patterns WHERE id = p_pattern_id AND owner_shop_id = shop FOR UPDATE;
  IF found.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: This shop has no such pattern.';
  END IF;
  RETURN found;
END
$$;
GRANT EXECUTE ON FUNCTION standin.own_pattern(uuid) TO zeft_user;

CREATE FUNCTION api.create_shop_pattern(
  p_make text, p_model text, p_year_start integer,
  p_sub_model text DEFAULT NULL, p_trim text DEFAULT NULL, p_series text DEFAULT NULL,
  p_year_end integer DEFAULT NULL, p_area text DEFAULT 'other', p_part_number text DEFAULT NULL,
  p_width_in numeric DEFAULT NULL, p_difficulty smallint DEFAULT NULL, p_description text DEFAULT NULL,
  p_source_file text DEFAULT NULL, p_derived_from uuid DEFAULT NULL)
RETURNS SETOF api.patterns
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.require_shop();
  origin api.patterns;
BEGIN
  IF btrim(coalesce(p_make, '')) = '' OR btrim(coalesce(p_model, '')) = '' OR p_year_start IS NULL THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: A pattern needs a make, a model and a year.';
  END IF;
  IF p_year_end IS NOT NULL AND p_year_end < p_year_start THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: The last year comes before the first.';
  END IF;
  IF p_derived_from IS NOT NULL THEN
    SELECT * INTO origin FROM api.patterns
     WHERE id = p_derived_from AND (owner_shop_id IS NULL OR owner_shop_id = shop);
    IF origin.id IS NULL THEN
      RAISE EXCEPTION 'ZEFT_NOT_FOUND: The pattern to copy is not there.';
    END IF;
  END IF;
  RETURN QUERY
  INSERT INTO api.patterns (owner_shop_id, make, model, year_start, sub_model, trim, series, year_end, area,
                            part_number, width_in, difficulty, description, source_file,
                            derived_from_pattern_id, map_path, photo_path)
  VALUES (shop, btrim(p_make), btrim(p_model), p_year_start, p_sub_model, p_trim, p_series, p_year_end,
          coalesce(nullif(btrim(p_area), ''), 'other'), p_part_number, p_width_in, p_difficulty, p_description,
          p_source_file, p_derived_from, origin.map_path, origin.photo_path)
  RETURNING *;
END
$$;
GRANT EXECUTE ON FUNCTION api.create_shop_pattern(text, text, integer, text, text, text, integer, text, text, numeric, smallint, text, text, uuid) TO zeft_user;

CREATE FUNCTION api.rename_shop_pattern(p_pattern_id uuid, p_title text)
RETURNS SETOF api.patterns
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM standin.own_pattern(p_pattern_id);
  RETURN QUERY UPDATE api.patterns SET title = nullif(btrim(p_title), '') WHERE id = p_pattern_id RETURNING *;
END
$$;
GRANT EXECUTE ON FUNCTION api.rename_shop_pattern(uuid, text) TO zeft_user;

CREATE FUNCTION api.set_shop_pattern_put_away(p_pattern_id uuid, p_away boolean)
RETURNS SETOF api.patterns
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM standin.own_pattern(p_pattern_id);
  RETURN QUERY UPDATE api.patterns
     SET archived_at = CASE WHEN coalesce(p_away, false) THEN coalesce(archived_at, standin.standin_now()) END
   WHERE id = p_pattern_id RETURNING *;
END
$$;
GRANT EXECUTE ON FUNCTION api.set_shop_pattern_put_away(uuid, boolean) TO zeft_user;

-- Deletes the pattern and every version of it; answers the stored files that
-- no pattern of the shop refers to any more. Refused while a job pins a version.
CREATE FUNCTION api.delete_shop_pattern(p_pattern_id uuid)
RETURNS SETOF text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  paths text[];
BEGIN
  PERFORM standin.own_pattern(p_pattern_id);
  IF EXISTS (SELECT 1 FROM api.project_patterns pp JOIN api.pattern_versions v ON v.id = pp.pattern_version_id
              WHERE v.pattern_id = p_pattern_id) THEN
    RAISE EXCEPTION 'ZEFT_PATTERN_IN_USE: A job uses this file, so it cannot be deleted. Put it away instead.';
  END IF;
  SELECT array_agg(DISTINCT storage_path) INTO paths FROM api.pattern_versions
   WHERE pattern_id = p_pattern_id AND storage_bucket = 'shop-patterns';
  UPDATE api.patterns SET current_version_id = NULL WHERE id = p_pattern_id;
  DELETE FROM api.pattern_versions WHERE pattern_id = p_pattern_id;
  DELETE FROM api.patterns WHERE id = p_pattern_id;
  RETURN QUERY SELECT p FROM unnest(coalesce(paths, ARRAY[]::text[])) AS p
    WHERE NOT EXISTS (SELECT 1 FROM api.pattern_versions v WHERE v.storage_bucket = 'shop-patterns' AND v.storage_path = p)
    ORDER BY p;
END
$$;
GRANT EXECUTE ON FUNCTION api.delete_shop_pattern(uuid) TO zeft_user;

-- A new version of the caller's own pattern over a file already stored under
-- "<shop>/<pattern>/<checksum>.svg" in "shop-patterns"; it becomes current.
CREATE FUNCTION api.create_pattern_version(
  p_pattern_id uuid, p_storage_path text, p_checksum text, p_byte_size bigint DEFAULT NULL,
  p_bbox_mm jsonb DEFAULT NULL, p_node_count integer DEFAULT NULL, p_units_per_inch numeric DEFAULT NULL,
  p_note text DEFAULT NULL, p_storage_bucket text DEFAULT 'shop-patterns')
RETURNS SETOF api.pattern_versions
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  target api.patterns := standin.own_pattern(p_pattern_id);
  made api.pattern_versions;
BEGIN
  IF coalesce(p_storage_bucket, 'shop-patterns') <> 'shop-patterns' THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A shop pattern is stored in "shop-patterns".';
  END IF;
  IF p_checksum IS NULL OR p_checksum !~ '^[0-9a-f]{64}$'
     OR p_storage_path IS DISTINCT FROM target.owner_shop_id || '/' || target.id || '/' || p_checksum || '.svg' THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: The stored file is not named by its checksum under this pattern.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM storage.objects WHERE bucket_id = 'shop-patterns' AND name = p_storage_path) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: The pattern file was not stored.';
  END IF;
  INSERT INTO api.pattern_versions (pattern_id, version, storage_bucket, storage_path, checksum, byte_size,
                                    bbox_mm, node_count, units_per_inch, note)
  VALUES (target.id, coalesce((SELECT max(version) FROM api.pattern_versions WHERE pattern_id = target.id), 0) + 1,
          'shop-patterns', p_storage_path, p_checksum, p_byte_size, p_bbox_mm, p_node_count, p_units_per_inch, p_note)
  RETURNING * INTO made;
  UPDATE api.patterns SET current_version_id = made.id WHERE id = target.id;
  RETURN NEXT made;
END
$$;
GRANT EXECUTE ON FUNCTION api.create_pattern_version(uuid, text, text, bigint, jsonb, integer, numeric, text, text) TO zeft_user;

-- How many versions of a pattern are kept; older ones go unless a job pins them.
CREATE FUNCTION standin.kept_pattern_versions() RETURNS integer
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$ SELECT 10 $$;
GRANT EXECUTE ON FUNCTION standin.kept_pattern_versions() TO zeft_user;

-- Lets old versions go; answers the stored files no version refers to any more.
CREATE FUNCTION api.prune_shop_pattern_versions(p_pattern_id uuid)
RETURNS SETOF text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  target api.patterns := standin.own_pattern(p_pattern_id);
  paths text[];
BEGIN
  WITH gone AS (
    DELETE FROM api.pattern_versions v
     WHERE v.pattern_id = target.id
       AND v.id IS DISTINCT FROM target.current_version_id
       AND v.version <= coalesce((SELECT max(version) FROM api.pattern_versions WHERE pattern_id = target.id), 0)
                        - standin.kept_pattern_versions()
       AND NOT EXISTS (SELECT 1 FROM api.project_patterns pp WHERE pp.pattern_version_id = v.id)
    RETURNING v.storage_bucket, v.storage_path)
  SELECT array_agg(DISTINCT storage_path) INTO paths FROM gone WHERE storage_bucket = 'shop-patterns';
  RETURN QUERY SELECT p FROM unnest(coalesce(paths, ARRAY[]::text[])) AS p
    WHERE NOT EXISTS (SELECT 1 FROM api.pattern_versions v WHERE v.storage_bucket = 'shop-patterns' AND v.storage_path = p)
    ORDER BY p;
END
$$;
GRANT EXECUTE ON FUNCTION api.prune_shop_pattern_versions(uuid) TO zeft_user;

-- Lets the caller download one library version's file for the next ten minutes.
CREATE FUNCTION api.issue_pattern_download(p_version_id uuid)
RETURNS json
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.require_shop();
  v api.pattern_versions;
  until timestamptz := standin.standin_now() + interval '10 minutes';
BEGIN
  SELECT pv.* INTO v FROM api.pattern_versions pv JOIN api.patterns p ON p.id = pv.pattern_id
   WHERE pv.id = p_version_id AND (p.owner_shop_id IS NULL OR p.owner_shop_id = shop);
  IF v.id IS NULL OR v.storage_bucket <> 'patterns' THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no library file of that version.';
  END IF;
  INSERT INTO storage.download_grants (account, bucket, name, expires_at)
  VALUES (api.auth_uid(), v.storage_bucket, v.storage_path, until)
  ON CONFLICT (account, bucket, name) DO UPDATE SET expires_at = EXCLUDED.expires_at;
  RETURN json_build_object('bucket', v.storage_bucket, 'path', v.storage_path, 'expires_at', until);
END
$$;
GRANT EXECUTE ON FUNCTION api.issue_pattern_download(uuid) TO zeft_user;

-- A summary of one visible pattern: its row, its current version and the number of versions.
CREATE FUNCTION api.preview_pattern(p_pattern_id uuid)
RETURNS json
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.require_shop();
  p api.patterns;
BEGIN
  SELECT * INTO p FROM api.patterns WHERE id = p_pattern_id AND (owner_shop_id IS NULL OR owner_shop_id = shop);
  IF p.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such pattern.';
  END IF;
  RETURN json_build_object(
    'pattern', to_json(p),
    'current_version', (SELECT to_json(v) FROM api.pattern_versions v WHERE v.id = p.current_version_id),
    'versions', (SELECT count(*) FROM api.pattern_versions v WHERE v.pattern_id = p.id));
END
$$;
GRANT EXECUTE ON FUNCTION api.preview_pattern(uuid) TO zeft_user;

-- A new current version made from an old one of the caller's own pattern (same stored file).
CREATE FUNCTION api.restore_pattern_version(p_version_id uuid, p_note text DEFAULT NULL)
RETURNS SETOF api.pattern_versions
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  old api.pattern_versions;
  made api.pattern_versions;
BEGIN
  SELECT v.* INTO old FROM api.pattern_versions v JOIN api.patterns p ON p.id = v.pattern_id
   WHERE v.id = p_version_id AND p.owner_shop_id = standin.require_shop();
  IF old.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: This shop has no such version.';
  END IF;
  PERFORM standin.own_pattern(old.pattern_id);
  INSERT INTO api.pattern_versions (pattern_id, version, storage_bucket, storage_path, checksum, byte_size,
                                    bbox_mm, node_count, units_per_inch, note)
  VALUES (old.pattern_id, (SELECT max(version) FROM api.pattern_versions WHERE pattern_id = old.pattern_id) + 1,
          old.storage_bucket, old.storage_path, old.checksum, old.byte_size, old.bbox_mm, old.node_count,
          old.units_per_inch, coalesce(p_note, 'Restored from version ' || old.version))
  RETURNING * INTO made;
  UPDATE api.patterns SET current_version_id = made.id WHERE id = old.pattern_id;
  RETURN NEXT made;
END
$$;
GRANT EXECUTE ON FUNCTION api.restore_pattern_version(uuid, text) TO zeft_user;
