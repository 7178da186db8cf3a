-- Pattern requests (a shop asks for a pattern the libraries lack, with
-- photographs) and the photos a phone uploads for its shop.

-- ---- pattern requests ----

CREATE TABLE api.pattern_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  shop_id uuid NOT NULL REFERENCES api.shops (id),
  created_by uuid REFERENCES api.users (id) ON DELETE SET NULL,
  make text NOT NULL,
  model text NOT NULL,
  sub_model text,
  "trim" text,
  year_start integer NOT NULL,
  year_end integer,
  area text NOT NULL DEFAULT 'other',
  note text,
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'in_progress', 'fulfilled', 'declined')),
  decline_reason text,
  fulfilled_pattern_id uuid,
  decided_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.pattern_requests ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.pattern_requests FORCE ROW LEVEL SECURITY;
CREATE POLICY pattern_requests_own ON api.pattern_requests FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT ON api.pattern_requests TO zeft_user;

CREATE TABLE api.pattern_request_photos (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  request_id uuid NOT NULL REFERENCES api.pattern_requests (id) ON DELETE CASCADE,
  storage_path text NOT NULL UNIQUE,
  kind text NOT NULL DEFAULT 'other',
  byte_size bigint NOT NULL CHECK (byte_size >= 0),
  created_at timestamptz NOT NULL DEFAULT standin.standin_now()
);
ALTER TABLE api.pattern_request_photos ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.pattern_request_photos FORCE ROW LEVEL SECURITY;
CREATE POLICY pattern_request_photos_own ON api.pattern_request_photos FOR SELECT TO zeft_user
  USING (EXISTS (SELECT 1 FROM api.pattern_requests r WHERE r.id = request_id));
GRANT SELECT ON api.pattern_request_photos TO zeft_user;

-- The caller's shop, or the refusal of an account without one.
CREATE FUNCTION standin.caller_shop(p_what text) RETURNS uuid
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid;
BEGIN
  IF api.auth_uid() IS NULL THEN
    RAISE EXCEPTION 'ZEFT_UNAUTHENTICATED: Sign in to %.', p_what;
  END IF;
  shop := api.my_shop();
  IF shop IS NULL THEN
    RAISE EXCEPTION 'ZEFT_NO_SHOP: Only a shop can %.', p_what;
  END IF;
  RETURN shop;
END
$$;
GRANT EXECUTE ON FUNCTION standin.caller_shop(text) TO zeft_user, zeft_anon;

CREATE FUNCTION api.submit_pattern_request(
  p_make text, p_model text, p_year_start integer, p_year_end integer DEFAULT NULL,
  p_sub_model text DEFAULT NULL, p_trim text DEFAULT NULL, p_area text DEFAULT NULL, p_note text DEFAULT NULL)
RETURNS SETOF api.pattern_requests
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.caller_shop('ask for a pattern');
BEGIN
  IF coalesce(btrim(p_make), '') = '' OR coalesce(btrim(p_model), '') = '' THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: A pattern request needs a make and a model.';
  END IF;
  IF p_year_start IS NULL OR p_year_start NOT BETWEEN 1900 AND 2100 THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A pattern request needs a model year between 1900 and 2100.';
  END IF;
  IF p_year_end IS NOT NULL AND (p_year_end < p_year_start OR p_year_end > 2100) THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: The last model year % comes before the first, %.', p_year_end, p_year_start;
  END IF;
  RETURN QUERY
    INSERT INTO api.pattern_requests AS r (shop_id, created_by, make, model, sub_model, "trim", year_start, year_end, area, note)
    VALUES (shop, api.auth_uid(), btrim(p_make), btrim(p_model), nullif(btrim(p_sub_model), ''), nullif(btrim(p_trim), ''),
            p_year_start, p_year_end, coalesce(nullif(btrim(p_area), ''), 'other'), nullif(btrim(p_note), ''))
    RETURNING r.*;
END
$$;

-- The shop's requests, newest first, in the shape the program reads.
CREATE FUNCTION api.my_pattern_requests()
RETURNS TABLE (id uuid, make text, model text, "subModel" text, "trim" text, "yearStart" integer, "yearEnd" integer,
               area text, note text, status text, "declineReason" text, "fulfilledPatternId" uuid,
               "decidedAt" timestamptz, "createdAt" timestamptz, photos json)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT r.id, r.make, r.model, r.sub_model, r."trim", r.year_start, r.year_end, r.area, r.note, r.status,
         r.decline_reason, r.fulfilled_pattern_id, r.decided_at, r.created_at,
         coalesce((SELECT json_agg(json_build_object('id', p.id, 'storagePath', p.storage_path, 'kind', p.kind,
                                                     'byteSize', p.byte_size, 'createdAt', p.created_at)
                                   ORDER BY p.created_at, p.id)
                     FROM api.pattern_request_photos p WHERE p.request_id = r.id), '[]'::json)
    FROM api.pattern_requests r
   WHERE r.shop_id = api.my_shop()
   ORDER BY r.created_at DESC, r.id
$$;

CREATE FUNCTION api.attach_pattern_request_photo(p_request_id uuid, p_storage_path text, p_kind text, p_byte_size bigint)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.caller_shop('attach a photograph');
BEGIN
  IF NOT EXISTS (SELECT 1 FROM api.pattern_requests WHERE id = p_request_id AND shop_id = shop) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: This shop has no pattern request %.', p_request_id;
  END IF;
  IF coalesce(p_storage_path, '') NOT LIKE shop::text || '/' || p_request_id::text || '/%' THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A request photograph is stored under its shop and request.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM storage.objects WHERE bucket_id = 'pattern-requests' AND name = p_storage_path) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: Upload the photograph "%" before attaching it.', p_storage_path;
  END IF;
  INSERT INTO api.pattern_request_photos (request_id, storage_path, kind, byte_size)
  VALUES (p_request_id, p_storage_path, coalesce(nullif(btrim(p_kind), ''), 'other'), greatest(coalesce(p_byte_size, 0), 0))
  ON CONFLICT (storage_path) DO NOTHING;
END
$$;

GRANT EXECUTE ON FUNCTION api.submit_pattern_request(text, text, integer, integer, text, text, text, text),
  api.my_pattern_requests(), api.attach_pattern_request_photo(uuid, text, text, bigint) TO zeft_user;

-- ---- photos from a phone ----

CREATE TABLE api.shop_photos (
  id uuid PRIMARY KEY,
  shop_id uuid NOT NULL REFERENCES api.shops (id),
  path text NOT NULL UNIQUE,
  content_type text NOT NULL CHECK (content_type IN ('image/jpeg', 'image/png', 'image/webp')),
  width integer,
  height integer,
  note text,
  created_by uuid REFERENCES api.users (id) ON DELETE SET NULL,
  created_at timestamptz NOT NULL DEFAULT standin.standin_now(),
  placed_at timestamptz
);
ALTER TABLE api.shop_photos ENABLE ROW LEVEL SECURITY;
ALTER TABLE api.shop_photos FORCE ROW LEVEL SECURITY;
CREATE POLICY shop_photos_own ON api.shop_photos FOR SELECT TO zeft_user USING (shop_id = api.my_shop());
GRANT SELECT ON api.shop_photos TO zeft_user;

CREATE FUNCTION standin.photo_extension(p_content_type text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE p_content_type WHEN 'image/jpeg' THEN 'jpg' WHEN 'image/png' THEN 'png' WHEN 'image/webp' THEN 'webp' END
$$;

-- Records a photo whose file is already stored at "<shop>/<id>.<extension>".
-- Adding the same id again answers the row already there.
CREATE FUNCTION api.add_shop_photo(p_id uuid, p_content_type text, p_width integer DEFAULT NULL,
                                   p_height integer DEFAULT NULL, p_note text DEFAULT NULL)
RETURNS TABLE (id uuid, path text, "contentType" text, width integer, height integer, note text,
               "createdAt" timestamptz, "placedAt" timestamptz)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.caller_shop('add a photo');
  ext text := standin.photo_extension(p_content_type);
  stored_path text;
BEGIN
  IF p_id IS NULL THEN
    RAISE EXCEPTION 'ZEFT_MISSING_FIELD: A photo needs its id.';
  END IF;
  IF ext IS NULL THEN
    RAISE EXCEPTION 'ZEFT_BAD_INPUT: A photo is JPEG, PNG or WebP.';
  END IF;
  IF EXISTS (SELECT 1 FROM api.shop_photos s WHERE s.id = p_id AND s.shop_id <> shop) THEN
    RAISE EXCEPTION 'ZEFT_CONFLICT: That photo id is taken.';
  END IF;
  stored_path := shop::text || '/' || p_id::text || '.' || ext;
  IF NOT EXISTS (SELECT 1 FROM storage.objects o WHERE o.bucket_id = 'shop-photos' AND o.name = stored_path) THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: Upload the photo "%" before adding it.', stored_path;
  END IF;
  INSERT INTO api.shop_photos (id, shop_id, path, content_type, width, height, note, created_by)
  VALUES (p_id, shop, stored_path, p_content_type, p_width, p_height, nullif(btrim(p_note), ''), api.auth_uid())
  ON CONFLICT ON CONSTRAINT shop_photos_pkey DO NOTHING;
  RETURN QUERY
    SELECT s.id, s.path, s.content_type, s.width, s.height, s.note, s.created_at, s.placed_at
      FROM api.shop_photos s WHERE s.id = p_id;
END
$$;

CREATE FUNCTION api.my_shop_photos(p_limit integer DEFAULT 60)
RETURNS TABLE (id uuid, path text, "contentType" text, width integer, height integer, note text,
               "createdAt" timestamptz, "placedAt" timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT s.id, s.path, s.content_type, s.width, s.height, s.note, s.created_at, s.placed_at
    FROM api.shop_photos s
   WHERE s.shop_id = api.my_shop()
   ORDER BY s.created_at DESC, s.id
   LIMIT greatest(coalesce(p_limit, 60), 0)
$$;

CREATE FUNCTION api.mark_shop_photo_placed(p_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.caller_shop('place a photo');
BEGIN
  UPDATE api.shop_photos SET placed_at = coalesce(placed_at, standin.standin_now()) WHERE id = p_id AND shop_id = shop;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ZEFT_NOT_FOUND: This shop has no photo %.', p_id;
  END IF;
END
$$;

-- Forgets the photo and answers where its file is (null when there was none),
-- so that the caller removes the file.
CREATE FUNCTION api.delete_shop_photo(p_id uuid) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  shop uuid := standin.caller_shop('delete a photo');
  gone text;
BEGIN
  DELETE FROM api.shop_photos WHERE id = p_id AND shop_id = shop RETURNING path INTO gone;
  RETURN gone;
END
$$;

GRANT EXECUTE ON FUNCTION api.add_shop_photo(uuid, text, integer, integer, text), api.my_shop_photos(integer),
  api.mark_shop_photo_placed(uuid), api.delete_shop_photo(uuid) TO zeft_user;

-- ---- buckets ----

INSERT INTO storage.buckets (id, size_limit, content_types, replaces, read_rule, write_rule) VALUES
  ('pattern-requests', 8388608, NULL, false, 'storage.rule_shop_folder', 'storage.rule_shop_folder'),
  ('shop-photos', 10485760, ARRAY['image/jpeg', 'image/png', 'image/webp'], false,
   'storage.rule_shop_folder', 'storage.rule_shop_folder');
