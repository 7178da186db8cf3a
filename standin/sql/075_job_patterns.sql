-- The pattern side of pinning versions to customer jobs. The pattern calls
-- (070_patterns.sql) bring the patterns and their versions; when they are not
-- there, the few columns the job calls read are made here, so that the work
-- records stand on their own.

DO $$
BEGIN
  IF to_regclass('api.patterns') IS NULL THEN
    CREATE TABLE api.patterns (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      owner_shop_id uuid REFERENCES api.shops (id) ON DELETE CASCADE,
      make text NOT NULL,
      model text NOT NULL,
      year_start integer NOT NULL,
      title text,
      created_at timestamptz NOT NULL DEFAULT standin.standin_now()
    );
    ALTER TABLE api.patterns ENABLE ROW LEVEL SECURITY;
    ALTER TABLE api.patterns FORCE ROW LEVEL SECURITY;
    CREATE POLICY patterns_read ON api.patterns FOR SELECT TO zeft_user
      USING (api.my_shop() IS NOT NULL AND (owner_shop_id IS NULL OR owner_shop_id = api.my_shop()));
    GRANT SELECT ON api.patterns TO zeft_user;
  END IF;
  IF to_regclass('api.pattern_versions') IS NULL THEN
    CREATE TABLE api.pattern_versions (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      pattern_id uuid NOT NULL REFERENCES api.patterns (id) ON DELETE CASCADE,
      version integer NOT NULL,
      storage_bucket text NOT NULL,
      storage_path text NOT NULL,
      checksum text NOT NULL CHECK (checksum ~ '^[0-9a-f]{64}$'),
      units_per_inch numeric,
      created_by uuid DEFAULT api.auth_uid(),
      created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
      UNIQUE (pattern_id, version)
    );
    ALTER TABLE api.pattern_versions ENABLE ROW LEVEL SECURITY;
    ALTER TABLE api.pattern_versions FORCE ROW LEVEL SECURITY;
    CREATE POLICY pattern_versions_read ON api.pattern_versions FOR SELECT TO zeft_user
      USING (EXISTS (SELECT 1 FROM api.patterns p WHERE p.id = pattern_id));
    GRANT SELECT ON api.pattern_versions TO zeft_user;
  END IF;
END
$$;

-- A pinned version stays while a job pins it.
ALTER TABLE api.project_patterns ADD CONSTRAINT project_patterns_pattern_version_id_fkey
  FOREIGN KEY (pattern_version_id) REFERENCES api.pattern_versions (id);

-- A shop pins versions it can see to its own jobs.
CREATE POLICY project_patterns_insert ON api.project_patterns FOR INSERT TO zeft_user
  WITH CHECK (EXISTS (SELECT 1 FROM api.projects j WHERE j.id = project_id)
              AND EXISTS (SELECT 1 FROM api.pattern_versions v WHERE v.id = pattern_version_id));

-- The drawings saved against a job, newest first.
CREATE FUNCTION api.project_files(p_project uuid)
RETURNS TABLE (pattern_id uuid, pattern_version_id uuid, version integer, saved_at timestamptz, pinned_at timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT v.pattern_id, v.id, v.version, v.created_at, pp.created_at
    FROM api.project_patterns pp
    JOIN api.projects j ON j.id = pp.project_id
    JOIN api.pattern_versions v ON v.id = pp.pattern_version_id
   WHERE pp.project_id = p_project AND j.shop_id = api.my_shop()
   ORDER BY v.created_at DESC, v.version DESC
$$;
GRANT EXECUTE ON FUNCTION api.project_files(uuid) TO zeft_user;
