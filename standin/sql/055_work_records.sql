-- A shop's work records: customer jobs (projects) and the pattern versions
-- pinned to them, film rolls, saved layouts, cut records, job notes and
-- warranty records. Every row belongs to one shop and is seen and written by
-- that shop's members only.

-- The caller's shop; refuses an account without one. Used as the shop column's
-- default, so a write names the shop without the client sending it.
CREATE FUNCTION standin.shop_of_caller() RETURNS uuid
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := api.my_shop();
BEGIN
  IF shop IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NO_SHOP: This account is not part of a shop yet.';
  END IF;
  RETURN shop;
END
$$;
GRANT EXECUTE ON FUNCTION standin.shop_of_caller() TO zeft_anon, zeft_user;

-- ---- customer jobs ----

CREATE TABLE api.projects (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  vehicle_make text,
  vehicle_model text,
  vehicle_year integer,
  customer_name text,
  customer_phone text,
  customer_email text,
  vin text,
  plate text,
  -- The jobs pages' statuses, from the first enquiry to paid.
  status text NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'quoted', 'in_work', 'lost', 'done')),
  status_note text,
  status_changed_at timestamptz,
  -- When a drawing was last pinned to the job.
  last_saved_at timestamptz,
  archived_at timestamptz,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.projects ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.projects FORCE ROW LEVEL SECURITY;
CREATE POLICY projects_read ON api.projects FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY projects_insert ON api.projects FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY projects_update ON api.projects FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.projects TO zeft_user;
GRANT INSERT (name, vehicle_make, vehicle_model, vehicle_year, customer_name, customer_phone, customer_email, vin, plate)
  ON api.projects TO zeft_user;
GRANT UPDATE (name, vehicle_make, vehicle_model, vehicle_year, customer_name, customer_phone, customer_email, vin, plate, archived_at)
  ON api.projects TO zeft_user;

-- ---- film rolls ----

CREATE TABLE api.material_rolls (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  name text NOT NULL CHECK (btrim(name) <> ''),
  width_in numeric NOT NULL CHECK (width_in > 0),
  film_type text,
  thickness_in numeric CHECK (thickness_in IS NULL OR thickness_in >= 0),
  margin_in numeric NOT NULL DEFAULT 0.25 CHECK (margin_in >= 0),
  length_remaining_yd numeric NOT NULL DEFAULT 0 CHECK (length_remaining_yd >= 0),
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.material_rolls ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.material_rolls FORCE ROW LEVEL SECURITY;
CREATE POLICY material_rolls_read ON api.material_rolls FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY material_rolls_insert ON api.material_rolls FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY material_rolls_update ON api.material_rolls FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
GRANT SELECT ON api.material_rolls TO zeft_user;
GRANT INSERT (name, width_in, film_type, thickness_in, margin_in, length_remaining_yd, is_active),
  UPDATE (name, width_in, film_type, thickness_in, margin_in, length_remaining_yd, is_active)
  ON api.material_rolls TO zeft_user;

-- ---- saved layouts of parts on a film blank ----

CREATE TABLE api.layouts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  project_id uuid REFERENCES api.projects (id) ON DELETE SET NULL,
  name text,
  material_roll_id uuid REFERENCES api.material_rolls (id) ON DELETE SET NULL,
  blank_w_in numeric NOT NULL CHECK (blank_w_in > 0),
  blank_h_in numeric NOT NULL CHECK (blank_h_in > 0),
  thickness_in numeric,
  origin_anchor text NOT NULL DEFAULT 'bottom-left',
  orientation text NOT NULL DEFAULT 'landscape',
  spacing_in numeric NOT NULL DEFAULT 0,
  -- Stored as the layout code hands them over.
  placements jsonb NOT NULL DEFAULT '[]',
  seed numeric NOT NULL DEFAULT 0,
  waste_pct numeric,
  material_used_yd numeric,
  engine_version text,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.layouts ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.layouts FORCE ROW LEVEL SECURITY;
CREATE POLICY layouts_read ON api.layouts FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY layouts_insert ON api.layouts FOR INSERT TO zeft_user WITH CHECK (shop_id = api.my_shop());
CREATE POLICY layouts_delete ON api.layouts FOR DELETE TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT, DELETE ON api.layouts TO zeft_user;
GRANT INSERT (project_id, name, material_roll_id, blank_w_in, blank_h_in, thickness_in, origin_anchor, orientation,
              spacing_in, placements, seed, waste_pct, material_used_yd, engine_version)
  ON api.layouts TO zeft_user;

-- A layout may only point at the caller's own job and roll.
CREATE FUNCTION standin.layout_refs_own() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.project_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM api.projects WHERE id = NEW.project_id AND shop_id = NEW.shop_id) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such job in this shop.';
  END IF;
  IF NEW.material_roll_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM api.material_rolls WHERE id = NEW.material_roll_id AND shop_id = NEW.shop_id) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such roll in this shop.';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER layouts_refs_own BEFORE INSERT ON api.layouts
  FOR EACH ROW EXECUTE FUNCTION standin.layout_refs_own();

-- ---- customer job status and files ----

CREATE FUNCTION api.set_project_status(p_project uuid, p_status text, p_note text DEFAULT NULL)
RETURNS SETOF api.projects
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
BEGIN
  IF p_status IS NULL OR p_status NOT IN ('new', 'quoted', 'in_work', 'lost', 'done') THEN
    RAISE EXCEPTION 'ZEFT_BAD_STATUS: "%" is not a status a job can take.', coalesce(p_status, 'null');
  END IF;
  RETURN QUERY
    UPDATE api.projects
       SET status = p_status, status_note = nullif(btrim(coalesce(p_note, '')), ''), status_changed_at = standin.standin_now()
     WHERE id = p_project AND shop_id = shop
    RETURNING *;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such job in this shop.';
  END IF;
END
$$;

-- ---- the pattern versions pinned to a job ----

-- The versions themselves belong to the pattern calls; the version key is
-- tied to them, and pinning checked against them, once they exist
-- (075_job_patterns.sql).
CREATE TABLE api.project_patterns (
  project_id uuid NOT NULL REFERENCES api.projects (id) ON DELETE CASCADE,
  pattern_version_id uuid NOT NULL,
  pinned_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  PRIMARY KEY (project_id, pattern_version_id)
);
ALTER TABLE api.project_patterns ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.project_patterns FORCE ROW LEVEL SECURITY;
-- A pin belongs to the shop of its job (whose rows only that shop sees).
CREATE POLICY project_patterns_read ON api.project_patterns FOR SELECT TO zeft_user
  USING (EXISTS (SELECT 1 FROM api.projects j WHERE j.id = project_id));
GRANT SELECT ON api.project_patterns TO zeft_user;
GRANT INSERT (project_id, pattern_version_id) ON api.project_patterns TO zeft_user;

-- Pinning a drawing to a job marks when the job last had one saved.
CREATE FUNCTION standin.project_pattern_pinned() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  UPDATE api.projects SET last_saved_at = NEW.created_at WHERE id = NEW.project_id;
  RETURN NEW;
END
$$;
CREATE TRIGGER project_patterns_pinned AFTER INSERT ON api.project_patterns
  FOR EACH ROW EXECUTE FUNCTION standin.project_pattern_pinned();

-- ---- cut records ----

CREATE TABLE api.cut_jobs (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL REFERENCES api.shops (id) ON DELETE CASCADE,
  user_id uuid DEFAULT api.auth_uid(),
  action text NOT NULL CHECK (action IN ('cut', 'download')),
  status text NOT NULL DEFAULT 'started' CHECK (status IN ('started', 'done', 'failed')),
  project_id uuid REFERENCES api.projects (id) ON DELETE SET NULL,
  layout_id uuid REFERENCES api.layouts (id) ON DELETE SET NULL,
  fingerprint text,
  library_name text,
  pattern_name text,
  filename text NOT NULL,
  material_used_yd numeric CHECK (material_used_yd IS NULL OR material_used_yd >= 0),
  material_roll_id uuid REFERENCES api.material_rolls (id) ON DELETE SET NULL,
  driver_id text,
  area_sqft numeric CHECK (area_sqft IS NULL OR area_sqft > 0),
  copies integer NOT NULL DEFAULT 1 CHECK (copies >= 1),
  idempotency_key text,
  error_text text,
  confirmed boolean NOT NULL DEFAULT false,
  started_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  finished_at timestamptz,
  material_amended_at timestamptz,
  material_amend_reason text,
  tolerance_in numeric,
  -- The cut picture, stored as the cutting code hands it over.
  cut_map jsonb,
  map_recorded_at timestamptz,
  UNIQUE (shop_id, idempotency_key)
);
ALTER TABLE api.cut_jobs ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.cut_jobs FORCE ROW LEVEL SECURITY;
CREATE POLICY cut_jobs_read ON api.cut_jobs FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT ON api.cut_jobs TO zeft_user;

-- Refuses a reference to a job, layout or roll of another shop.
CREATE FUNCTION standin.require_own(p_table text, p_id uuid, p_shop uuid) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  found boolean;
BEGIN
  IF p_id IS NULL THEN
    RETURN;
  END IF;
  CASE p_table
    WHEN 'projects' THEN SELECT EXISTS (SELECT 1 FROM api.projects WHERE id = p_id AND shop_id = p_shop) INTO found;
    WHEN 'layouts' THEN SELECT EXISTS (SELECT 1 FROM api.layouts WHERE id = p_id AND shop_id = p_shop) INTO found;
    WHEN 'material_rolls' THEN SELECT EXISTS (SELECT 1 FROM api.material_rolls WHERE id = p_id AND shop_id = p_shop) INTO found;
    WHEN 'cut_jobs' THEN SELECT EXISTS (SELECT 1 FROM api.cut_jobs WHERE id = p_id AND shop_id = p_shop) INTO found;
  END CASE;
  IF NOT found THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such % in this shop.',
      CASE p_table WHEN 'projects' THEN 'job' WHEN 'layouts' THEN 'layout' WHEN 'material_rolls' THEN 'roll' ELSE 'cut record' END;
  END IF;
END
$$;
GRANT EXECUTE ON FUNCTION standin.require_own(text, uuid, uuid) TO zeft_user;

-- Opens a cut record. The same idempotency key in a shop answers the record
-- it opened first, so a repeated open of the same send finds the same record.
CREATE FUNCTION api.start_cut_job(
  p_action text, p_filename text,
  p_project_id uuid DEFAULT NULL, p_layout_id uuid DEFAULT NULL, p_fingerprint text DEFAULT NULL,
  p_library_name text DEFAULT NULL, p_pattern_name text DEFAULT NULL,
  p_material_used_yd numeric DEFAULT NULL, p_material_roll_id uuid DEFAULT NULL,
  p_driver_id text DEFAULT NULL, p_area_sqft numeric DEFAULT NULL, p_copies integer DEFAULT 1,
  p_idempotency_key text DEFAULT NULL)
RETURNS SETOF api.cut_jobs
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
  opened api.cut_jobs;
BEGIN
  IF p_action IS NULL OR p_action NOT IN ('cut', 'download') THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A cut record is for a cut or a download.';
  END IF;
  IF btrim(coalesce(p_filename, '')) = '' THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: This action cannot be logged without a filename.';
  END IF;
  IF p_action = 'cut' AND btrim(coalesce(p_driver_id, '')) = '' THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: Choose a plotter driver before cutting — the job record has to say which one produced it.';
  END IF;
  IF p_material_used_yd < 0 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: Material used cannot be negative.';
  END IF;
  IF p_area_sqft <= 0 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: The area a job claims must be more than zero.';
  END IF;
  IF coalesce(p_copies, 1) < 1 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A job cuts at least one copy.';
  END IF;
  PERFORM standin.require_own('projects', p_project_id, shop);
  PERFORM standin.require_own('layouts', p_layout_id, shop);
  PERFORM standin.require_own('material_rolls', p_material_roll_id, shop);

  INSERT INTO api.cut_jobs (shop_id, action, project_id, layout_id, fingerprint, library_name, pattern_name, filename,
                            material_used_yd, material_roll_id, driver_id, area_sqft, copies, idempotency_key)
  VALUES (shop, p_action, p_project_id, p_layout_id, p_fingerprint, p_library_name, p_pattern_name, btrim(p_filename),
          p_material_used_yd, p_material_roll_id, nullif(btrim(coalesce(p_driver_id, '')), ''), p_area_sqft,
          coalesce(p_copies, 1), p_idempotency_key)
  ON CONFLICT (shop_id, idempotency_key) DO NOTHING
  RETURNING * INTO opened;
  IF opened.id IS NULL THEN
    SELECT * INTO opened FROM api.cut_jobs WHERE shop_id = shop AND idempotency_key = p_idempotency_key;
  END IF;
  RETURN NEXT opened;
END
$$;

-- Closes a cut record with its result. Closing again with the same result
-- answers the record as it is; with another result it is refused.
CREATE FUNCTION api.finish_cut_job(p_job_id uuid, p_status text, p_material_used_yd numeric DEFAULT NULL,
                                   p_error_text text DEFAULT NULL, p_confirmed boolean DEFAULT false)
RETURNS SETOF api.cut_jobs
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
  job api.cut_jobs;
BEGIN
  IF p_status IS NULL OR p_status NOT IN ('done', 'failed') THEN
    RAISE EXCEPTION 'ZEFT_BAD_STATUS: A cut record closes as done or failed, not "%".', coalesce(p_status, 'null');
  END IF;
  IF p_material_used_yd < 0 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: Material used cannot be negative.';
  END IF;
  SELECT * INTO job FROM api.cut_jobs WHERE id = p_job_id AND shop_id = shop FOR UPDATE;
  IF job.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such cut record in this shop.';
  END IF;
  IF job.status <> 'started' THEN
    IF job.status <> p_status THEN
      RAISE EXCEPTION 'ZEFT_JOB_CLOSED: That job has already finished with a different result.';
    END IF;
    RETURN NEXT job;
    RETURN;
  END IF;
  RETURN QUERY
    UPDATE api.cut_jobs
       SET status = p_status, finished_at = standin.standin_now(),
           material_used_yd = coalesce(p_material_used_yd, material_used_yd),
           error_text = p_error_text, confirmed = coalesce(p_confirmed, false)
     WHERE id = job.id
    RETURNING *;
END
$$;

-- Records the film a job used when it has none yet. The same amount again is
-- no change; a different one is refused rather than overwritten.
CREATE FUNCTION api.amend_cut_job_material(p_job_id uuid, p_material_used_yd numeric, p_reason text DEFAULT NULL)
RETURNS SETOF api.cut_jobs
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
  job api.cut_jobs;
BEGIN
  IF p_material_used_yd IS NULL OR p_material_used_yd < 0 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: Material used must be a number of yards, zero or more.';
  END IF;
  SELECT * INTO job FROM api.cut_jobs WHERE id = p_job_id AND shop_id = shop FOR UPDATE;
  IF job.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such cut record in this shop.';
  END IF;
  IF job.material_used_yd IS NOT NULL THEN
    IF job.material_used_yd <> p_material_used_yd THEN
      RAISE EXCEPTION 'ZEFT_JOB_AMEND_CONFLICT: This job already records % yd of film.', job.material_used_yd;
    END IF;
    RETURN NEXT job;
    RETURN;
  END IF;
  RETURN QUERY
    UPDATE api.cut_jobs
       SET material_used_yd = p_material_used_yd, material_amended_at = standin.standin_now(), material_amend_reason = p_reason
     WHERE id = job.id
    RETURNING *;
END
$$;

CREATE FUNCTION api.record_cut_map(p_job_id uuid, p_tolerance_in numeric, p_map jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
BEGIN
  UPDATE api.cut_jobs SET tolerance_in = p_tolerance_in, cut_map = p_map, map_recorded_at = standin.standin_now()
   WHERE id = p_job_id AND shop_id = shop;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such cut record in this shop.';
  END IF;
END
$$;

-- ---- job notes ----

CREATE TABLE api.job_notes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL DEFAULT standin.shop_of_caller() REFERENCES api.shops (id) ON DELETE CASCADE,
  project_id uuid REFERENCES api.projects (id) ON DELETE SET NULL,
  cut_job_id uuid REFERENCES api.cut_jobs (id) ON DELETE SET NULL,
  body text NOT NULL CHECK (btrim(body) <> ''),
  cost_amount numeric,
  currency text,
  -- The priced quote attached to the note, as the quote dialog keeps it.
  quote jsonb,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  updated_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.job_notes ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.job_notes FORCE ROW LEVEL SECURITY;
CREATE POLICY job_notes_read ON api.job_notes FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
CREATE POLICY job_notes_insert ON api.job_notes FOR INSERT TO zeft_user
  WITH CHECK (shop_id = api.my_shop()
              AND (project_id IS NULL OR EXISTS (SELECT 1 FROM api.projects p WHERE p.id = project_id AND p.shop_id = api.my_shop()))
              AND (cut_job_id IS NULL OR EXISTS (SELECT 1 FROM api.cut_jobs c WHERE c.id = cut_job_id AND c.shop_id = api.my_shop())));
CREATE POLICY job_notes_update ON api.job_notes FOR UPDATE TO zeft_user
  USING (shop_id = api.my_shop()) WITH CHECK (shop_id = api.my_shop());
CREATE POLICY job_notes_delete ON api.job_notes FOR DELETE TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT, DELETE ON api.job_notes TO zeft_user;
GRANT INSERT (project_id, cut_job_id, body, cost_amount, currency, quote),
  UPDATE (body, cost_amount, currency, quote) ON api.job_notes TO zeft_user;

CREATE FUNCTION standin.job_note_touched() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  NEW.updated_at := standin.standin_now();
  RETURN NEW;
END
$$;
CREATE TRIGGER job_notes_touched BEFORE UPDATE ON api.job_notes
  FOR EACH ROW EXECUTE FUNCTION standin.job_note_touched();

-- The shop's notes whose text holds the term (taken literally), newest first.
CREATE FUNCTION api.search_job_notes(p_term text DEFAULT NULL, p_project_id uuid DEFAULT NULL, p_limit integer DEFAULT 200)
RETURNS SETOF api.job_notes
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT n.* FROM api.job_notes n
   WHERE n.shop_id = api.my_shop()
     AND (p_project_id IS NULL OR n.project_id = p_project_id)
     AND (btrim(coalesce(p_term, '')) = ''
          OR n.body ILIKE '%' || replace(replace(replace(btrim(p_term), '\', '\\'), '%', '\%'), '_', '\_') || '%')
   ORDER BY n.created_at DESC, n.id
   LIMIT greatest(coalesce(p_limit, 200), 0)
$$;

-- ---- warranty records ----

-- What went on a car. Append-only: the only change ever made is the removal
-- of the customer's personal details (redact_warranty_record).
CREATE TABLE api.warranty_records (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL REFERENCES api.shops (id) ON DELETE CASCADE,
  project_id uuid REFERENCES api.projects (id) ON DELETE SET NULL,
  vehicle text NOT NULL,
  film_name text NOT NULL,
  zeft_film boolean NOT NULL DEFAULT true,
  vin text,
  plate text,
  customer_name text,
  customer_phone text,
  customer_email text,
  roll_serial text,
  roll_batch text,
  stock_unit text,
  fitted_on date,
  note text,
  created_by uuid DEFAULT api.auth_uid(),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  redacted_at timestamptz
);
ALTER TABLE api.warranty_records ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.warranty_records FORCE ROW LEVEL SECURITY;
CREATE POLICY warranty_records_read ON api.warranty_records FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT ON api.warranty_records TO zeft_user;

CREATE FUNCTION standin.warranty_append_only() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND current_setting('standin.redacting', true) = 'on'
     AND (NEW.id, NEW.shop_id, NEW.project_id, NEW.vehicle, NEW.film_name, NEW.zeft_film, NEW.vin, NEW.plate,
          NEW.roll_serial, NEW.roll_batch, NEW.stock_unit, NEW.fitted_on, NEW.note, NEW.created_by, NEW.created_at)
         IS NOT DISTINCT FROM
         (OLD.id, OLD.shop_id, OLD.project_id, OLD.vehicle, OLD.film_name, OLD.zeft_film, OLD.vin, OLD.plate,
          OLD.roll_serial, OLD.roll_batch, OLD.stock_unit, OLD.fitted_on, OLD.note, OLD.created_by, OLD.created_at) THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'ZEFT_APPEND_ONLY: That record is history and cannot be changed.';
END
$$;
CREATE TRIGGER warranty_records_append_only BEFORE UPDATE OR DELETE ON api.warranty_records
  FOR EACH ROW EXECUTE FUNCTION standin.warranty_append_only();

CREATE FUNCTION api.record_warranty(
  p_vehicle text, p_film_name text,
  p_project uuid DEFAULT NULL, p_zeft_film boolean DEFAULT true, p_vin text DEFAULT NULL, p_plate text DEFAULT NULL,
  p_customer_name text DEFAULT NULL, p_customer_phone text DEFAULT NULL, p_customer_email text DEFAULT NULL,
  p_roll_serial text DEFAULT NULL, p_roll_batch text DEFAULT NULL, p_stock_unit text DEFAULT NULL,
  p_fitted_on date DEFAULT NULL, p_note text DEFAULT NULL)
RETURNS SETOF api.warranty_records
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
BEGIN
  IF btrim(coalesce(p_vehicle, '')) = '' THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: A warranty record names the car.';
  END IF;
  IF btrim(coalesce(p_film_name, '')) = '' THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: A warranty record names the film that was fitted.';
  END IF;
  PERFORM standin.require_own('projects', p_project, shop);
  RETURN QUERY
    INSERT INTO api.warranty_records (shop_id, project_id, vehicle, film_name, zeft_film, vin, plate, customer_name,
                                      customer_phone, customer_email, roll_serial, roll_batch, stock_unit, fitted_on, note)
    VALUES (shop, p_project, btrim(p_vehicle), btrim(p_film_name), coalesce(p_zeft_film, true), p_vin, p_plate, p_customer_name,
            p_customer_phone, p_customer_email, p_roll_serial, p_roll_batch, p_stock_unit, p_fitted_on, p_note)
    RETURNING *;
END
$$;

-- The shop's warranty records, newest first; the search matches the car, the
-- VIN, the plate, the customer, the film and the roll, taken literally.
CREATE FUNCTION api.my_warranty_records(p_search text DEFAULT NULL, p_limit integer DEFAULT 200)
RETURNS SETOF api.warranty_records
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  WITH term AS (
    SELECT '%' || replace(replace(replace(btrim(coalesce(p_search, '')), '\', '\\'), '%', '\%'), '_', '\_') || '%' AS t
  )
  SELECT w.* FROM api.warranty_records w, term
   WHERE w.shop_id = api.my_shop()
     AND (btrim(coalesce(p_search, '')) = ''
          OR concat_ws(' ', w.vehicle, w.vin, w.plate, w.customer_name, w.film_name, w.roll_serial, w.roll_batch) ILIKE term.t)
   ORDER BY w.created_at DESC, w.id
   LIMIT greatest(coalesce(p_limit, 200), 0)
$$;

-- Removes the customer's personal details from a record; what was fitted
-- stays. A record is redacted once: after that it cannot change at all.
CREATE FUNCTION api.redact_warranty_record(p_record uuid) RETURNS SETOF api.warranty_records
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.shop_of_caller();
  record api.warranty_records;
BEGIN
  SELECT * INTO record FROM api.warranty_records WHERE id = p_record AND shop_id = shop FOR UPDATE;
  IF record.id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: There is no such warranty record in this shop.';
  END IF;
  IF record.redacted_at IS NOT NULL THEN
    RAISE EXCEPTION 'ZEFT_APPEND_ONLY: That record was redacted already and cannot change again.';
  END IF;
  PERFORM set_config('standin.redacting', 'on', true);
  RETURN QUERY
    UPDATE api.warranty_records
       SET customer_name = NULL, customer_phone = NULL, customer_email = NULL, redacted_at = standin.standin_now()
     WHERE id = record.id
    RETURNING *;
  PERFORM set_config('standin.redacting', 'off', true);
END
$$;

GRANT EXECUTE ON FUNCTION
  api.set_project_status(uuid, text, text),
  api.start_cut_job(text, text, uuid, uuid, text, text, text, numeric, uuid, text, numeric, integer, text),
  api.finish_cut_job(uuid, text, numeric, text, boolean),
  api.amend_cut_job_material(uuid, numeric, text),
  api.record_cut_map(uuid, numeric, jsonb),
  api.search_job_notes(text, uuid, integer),
  api.record_warranty(text, text, uuid, boolean, text, text, text, text, text, text, text, text, date, text),
  api.my_warranty_records(text, integer),
  api.redact_warranty_record(uuid)
TO zeft_user;
