-- "patterns": the base seed plus two maker's libraries with stored files and
-- artwork, a library version whose stored file does not match its checksum, a
-- library pattern without any version, and own files of shop Alpha (one pinned
-- to a customer job, one copied from a library pattern, one put away) and of
-- shop Beta. "pattern_bulk": the base seed plus 2,500 library rows (2,000 in
-- library "bulk", 500 in "extra"), without files.

-- A small pattern document: one closed part, 96 units per inch.
CREATE FUNCTION standin.seed_svg(p_name text, p_width integer) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT format('<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="96" width="%sin" height="4in" '
                'viewBox="0 0 %s 384"><path id="%s" d="M0 0 L%s 0 L%s 384 L0 384 Z" fill="none" stroke="#009846"/></svg>',
                p_width, p_width * 96, p_name, p_width * 96, p_width * 96)
$$;

-- Stores the document under "<folder>/<checksum>.svg" and makes it the pattern's
-- next, current version. With p_altered the stored bytes differ from the checksum.
CREATE FUNCTION standin.seed_version(p_pattern uuid, p_bucket text, p_folder text, p_svg text, p_altered boolean DEFAULT false)
RETURNS uuid
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  data bytea := convert_to(p_svg, 'UTF8');
  sum text := encode(standin.digest(data, 'sha256'), 'hex');
  path text := p_folder || '/' || sum || '.svg';
  stored bytea := CASE WHEN p_altered THEN data || convert_to('<!-- altered -->', 'UTF8') ELSE data END;
  made uuid;
BEGIN
  INSERT INTO storage.objects (bucket_id, name, content_type, size, data)
  VALUES (p_bucket, path, 'image/svg+xml', length(stored), stored)
  ON CONFLICT (bucket_id, name) DO NOTHING;
  INSERT INTO api.pattern_versions (pattern_id, version, storage_bucket, storage_path, checksum, byte_size, units_per_inch, note)
  VALUES (p_pattern, coalesce((SELECT max(version) FROM api.pattern_versions WHERE pattern_id = p_pattern), 0) + 1,
          p_bucket, path, sum, length(data), 96, 'seeded')
  RETURNING id INTO made;
  UPDATE api.patterns SET current_version_id = made WHERE id = p_pattern;
  RETURN made;
END
$$;

CREATE FUNCTION standin.seed_patterns(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
  ppf uuid := '11111111-0000-4000-8000-00000000aa01';
  wrap uuid := '11111111-0000-4000-8000-00000000aa02';
  camry uuid := '22222222-0000-4000-8000-0000000000c1';
  rav4 uuid := '22222222-0000-4000-8000-0000000000c2';
  x5 uuid := '22222222-0000-4000-8000-0000000000c3';
  model3 uuid := '22222222-0000-4000-8000-0000000000c4';
  corolla50 uuid := '22222222-0000-4000-8000-0000000000c5';
  corolla500 uuid := '22222222-0000-4000-8000-0000000000c6';
  polo uuid := '22222222-0000-4000-8000-0000000000c7';
  transit uuid := '33333333-0000-4000-8000-0000000000d1';
  fork uuid := '33333333-0000-4000-8000-0000000000d2';
  rio uuid := '33333333-0000-4000-8000-0000000000d3';
  audi uuid := '33333333-0000-4000-8000-0000000000e1';
  job uuid := '44444444-0000-4000-8000-0000000000f1';
  camry_v uuid;
  rav4_v uuid;
  x5_v uuid;
  transit_v uuid;
  fork_v uuid;
BEGIN
  INSERT INTO api.libraries (id, slug, name, sort_order) VALUES
    (ppf, 'zeft-ppf', 'ZEFT PPF', 1),
    (wrap, 'zeft-wrap', 'ZEFT Wrap', 2);

  INSERT INTO api.patterns (id, library_id, make, model, sub_model, trim, series, year_start, year_end, area,
                            part_number, width_in, difficulty, description, source_file, map_path, photo_path) VALUES
    (camry, ppf, 'Toyota', 'Camry', 'Sedan', 'LE', 'XV70', 2018, 2023, 'exterior',
     'TC-HOOD-01', 60.5, 2, 'Hood, fenders and mirrors', 'camry-xv70.svg', 'toyota/camry-map.png', 'toyota/camry-photo.png'),
    (rav4, ppf, 'Toyota', 'RAV4', 'SUV', 'XLE', 'XA50', 2019, NULL, 'exterior',
     'RAV-FULL-02', 59, 3, 'Full front', 'rav4-xa50.svg', 'toyota/rav4-map.png', 'toyota/rav4-photo-missing.png'),
    (x5, wrap, 'BMW', 'X5', NULL, NULL, 'F15', 2015, 2017, 'exterior',
     'BMW-X5-F15', 61, 4, 'Bumper', NULL, NULL, NULL),
    (model3, ppf, 'Tesla', 'Model 3', NULL, NULL, NULL, 2017, 2024, 'interior',
     'T3-DASH', NULL, NULL, 'Dashboard trim', NULL, NULL, NULL),
    (corolla50, wrap, 'Toyota', 'Corolla', 'Hatchback', NULL, 'E210', 2019, 2022, 'roof',
     '50% WRAP-C', 48, 1, 'Half wrap', NULL, NULL, NULL),
    (corolla500, wrap, 'Toyota', 'Corolla', 'Sedan', NULL, 'E210', 2019, 2022, 'exterior',
     '500-HOOD', 48, 1, 'Hood', NULL, NULL, NULL),
    (polo, wrap, 'Volkswagen', 'Polo', NULL, NULL, 'AW', 2018, NULL, 'exterior',
     'KIT A,B) 2', 50, 2, 'Door kit', NULL, NULL, NULL);
  camry_v := standin.seed_version(camry, 'patterns', 'zeft-ppf/' || camry, standin.seed_svg('Camry_hood', 5));
  rav4_v := standin.seed_version(rav4, 'patterns', 'zeft-ppf/' || rav4, standin.seed_svg('RAV4_front', 6));
  x5_v := standin.seed_version(x5, 'patterns', 'zeft-wrap/' || x5, standin.seed_svg('X5_bumper', 4), true);
  PERFORM standin.seed_version(corolla50, 'patterns', 'zeft-wrap/' || corolla50, standin.seed_svg('Corolla_half', 4));
  PERFORM standin.seed_version(corolla500, 'patterns', 'zeft-wrap/' || corolla500, standin.seed_svg('Corolla_hood', 4));
  PERFORM standin.seed_version(polo, 'patterns', 'zeft-wrap/' || polo, standin.seed_svg('Polo_doors', 3));

  INSERT INTO storage.objects (bucket_id, name, content_type, size, data) VALUES
    ('pattern-images', 'toyota/camry-map.png', 'image/png', length(decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAAn0lEQVR42u3aMQrAIAwF0JzOM/aYXdy7S2kVShrwwd8NT8EQjd5PeUggAAQoDSiOlpmxlNzVJ2sbgfJ25g6oyqkBBAgQIECAAAECBAgQIECAAAH6CMg8qOJ5WZsoAgIECNCmQG4xfRAgQD+/rFYHqlMWIECAAAFyi+mDAAECBAgQIECAAAECBAgQIECAAAECBGjfmXT13x3y8j9IAC3nAkhpNIUqRPhGAAAAAElFTkSuQmCC', 'base64')), decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAAn0lEQVR42u3aMQrAIAwF0JzOM/aYXdy7S2kVShrwwd8NT8EQjd5PeUggAAQoDSiOlpmxlNzVJ2sbgfJ25g6oyqkBBAgQIECAAAECBAgQIECAAAH6CMg8qOJ5WZsoAgIECNCmQG4xfRAgQD+/rFYHqlMWIECAAAFyi+mDAAECBAgQIECAAAECBAgQIECAAAECBGjfmXT13x3y8j9IAC3nAkhpNIUqRPhGAAAAAElFTkSuQmCC', 'base64')),
    ('pattern-images', 'toyota/camry-photo.png', 'image/png', length(decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAA00lEQVR42u3bwQ3CMAxA0UziM/uLSdiADRiBBRBNS2xH4lke4OeppzYdj+fLftmBABAgQIAAAQIEyAICtD3Q/XbrWkCAAAECBAgQIECAAAECBOjvgRqPuhUxIECAAAECBAgQIECAAO0PFBHt57zckAgUn6be5ceGFKA4mi6aCw3rgWJuenXmGwDVAsWZ6dWZbAC0FOhwT8UlvTAuaBgFZUlGNQ2eIECANgWa70u9ppvdACj503OvTkHDyEssvhKf1DCWV7b/PLC2wb8agAABArTxvgEa7GN3oWVpGwAAAABJRU5ErkJggg==', 'base64')), decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAA00lEQVR42u3bwQ3CMAxA0UziM/uLSdiADRiBBRBNS2xH4lke4OeppzYdj+fLftmBABAgQIAAAQIEyAICtD3Q/XbrWkCAAAECBAgQIECAAAECBOjvgRqPuhUxIECAAAECBAgQIECAAO0PFBHt57zckAgUn6be5ceGFKA4mi6aCw3rgWJuenXmGwDVAsWZ6dWZbAC0FOhwT8UlvTAuaBgFZUlGNQ2eIECANgWa70u9ppvdACj503OvTkHDyEssvhKf1DCWV7b/PLC2wb8agAABArTxvgEa7GN3oWVpGwAAAABJRU5ErkJggg==', 'base64')),
    ('pattern-images', 'toyota/rav4-map.png', 'image/png', length(decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAAn0lEQVR42u3aMQrAIAwF0JzOM/aYXdy7S2kVShrwwd8NT8EQjd5PeUggAAQoDSiOlpmxlNzVJ2sbgfJ25g6oyqkBBAgQIECAAAECBAgQIECAAAH6CMg8qOJ5WZsoAgIECNCmQG4xfRAgQD+/rFYHqlMWIECAAAFyi+mDAAECBAgQIECAAAECBAgQIECAAAECBGjfmXT13x3y8j9IAC3nAkhpNIUqRPhGAAAAAElFTkSuQmCC', 'base64')), decode('iVBORw0KGgoAAAANSUhEUgAAAGAAAAA8CAIAAAAWtijjAAAAn0lEQVR42u3aMQrAIAwF0JzOM/aYXdy7S2kVShrwwd8NT8EQjd5PeUggAAQoDSiOlpmxlNzVJ2sbgfJ25g6oyqkBBAgQIECAAAECBAgQIECAAAH6CMg8qOJ5WZsoAgIECNCmQG4xfRAgQD+/rFYHqlMWIECAAAFyi+mDAAECBAgQIECAAAECBAgQIECAAAECBGjfmXT13x3y8j9IAC3nAkhpNIUqRPhGAAAAAElFTkSuQmCC', 'base64'));

  INSERT INTO api.patterns (id, owner_shop_id, make, model, sub_model, trim, series, year_start, year_end, area,
                            part_number, width_in, difficulty, description, source_file, title, archived_at,
                            derived_from_pattern_id, map_path, photo_path) VALUES
    (transit, alpha, 'Ford', 'Transit', 'Van', NULL, 'V363', 2014, 2020, 'exterior',
     'FT-SIDE', 72, 2, 'Side panels', 'transit.svg', 'Transit van kit', NULL, NULL, NULL, NULL),
    (fork, alpha, 'Toyota', 'Camry', 'Sedan', 'LE', 'XV70', 2018, 2023, 'exterior',
     NULL, 60.5, 2, 'Hood, fenders and mirrors', 'camry-xv70.svg', 'Camry hood, our cut', NULL, camry,
     'toyota/camry-map.png', 'toyota/camry-photo.png'),
    (rio, alpha, 'Kia', 'Rio', NULL, NULL, NULL, 2017, 2021, 'exterior',
     'KR-MIRROR', 20, 1, 'Mirror caps', NULL, NULL, standin.standin_now(), NULL, NULL, NULL),
    (audi, beta, 'Audi', 'A4', NULL, NULL, 'B9', 2016, 2023, 'exterior',
     'A4-HOOD', 58, 2, 'Hood', NULL, 'Beta only', NULL, NULL, NULL, NULL);
  transit_v := standin.seed_version(transit, 'shop-patterns', alpha || '/' || transit, standin.seed_svg('Transit_side', 8));
  fork_v := standin.seed_version(fork, 'shop-patterns', alpha || '/' || fork, standin.seed_svg('Camry_hood_ours', 5));
  PERFORM standin.seed_version(rio, 'shop-patterns', alpha || '/' || rio, standin.seed_svg('Rio_mirror', 2));
  PERFORM standin.seed_version(audi, 'shop-patterns', beta || '/' || audi, standin.seed_svg('A4_hood', 5));

  INSERT INTO api.projects (id, shop_id, name) VALUES (job, alpha, 'Van fleet');
  INSERT INTO api.project_patterns (project_id, pattern_version_id) VALUES (job, transit_v);

  RETURN (base::jsonb || jsonb_build_object(
    'libraries', json_build_object('ppf', ppf, 'wrap', wrap),
    'library', json_build_object('camry', camry, 'rav4', rav4, 'x5', x5, 'model3', model3,
                                 'corolla50', corolla50, 'corolla500', corolla500, 'polo', polo),
    'versions', json_build_object('camry', camry_v, 'rav4', rav4_v, 'x5Altered', x5_v, 'transit', transit_v, 'fork', fork_v),
    'own', json_build_object('transit', transit, 'fork', fork, 'rio', rio, 'betaAudi', audi),
    'project', job))::json;
END
$$;

CREATE FUNCTION standin.seed_pattern_bulk(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  bulk uuid := '11111111-0000-4000-8000-00000000bb01';
  extra uuid := '11111111-0000-4000-8000-00000000bb02';
BEGIN
  INSERT INTO api.libraries (id, slug, name, sort_order) VALUES (bulk, 'bulk', 'Bulk', 1), (extra, 'extra', 'Extra', 2);
  INSERT INTO api.patterns (library_id, make, model, year_start, year_end, area, part_number)
  SELECT CASE WHEN i <= 2000 THEN bulk ELSE extra END,
         'Make ' || lpad((i % 40)::text, 2, '0'), 'Model ' || lpad(i::text, 4, '0'),
         2000 + i % 25, NULL, 'exterior', 'P-' || i
    FROM generate_series(1, 2500) AS i;
  RETURN (base::jsonb || jsonb_build_object('libraries', json_build_object('bulk', bulk, 'extra', extra)))::json;
END
$$;
