-- "calls": the base seed, plus one driver file in the catalogue (a copy of the
-- shipped generic HP-GL description under its own id and revision), film
-- products in both product tables, 22 film orders of shop Beta and the
-- remote-desk id the service holds for Beta; one remote plotter command waits
-- for any computer of Alpha and one for another computer of Beta.
CREATE FUNCTION standin.seed_calls(p_password text) RETURNS json
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  base json := standin.seed_base(p_password);
  beta uuid := 'b2b2b2b2-0000-4000-8000-000000000002';
  alpha uuid := 'a1a1a1a1-0000-4000-8000-000000000001';
  driver json;
  alpha_command uuid;
  beta_command uuid;
BEGIN
  driver := standin.publish_driver('catalogue-hpgl', 3, '1.0.0', $toml$# A cutter that speaks plain HP-GL, described from the language alone.
#
# Nothing here comes from a particular machine's manual and nobody has run
# this file against a cutter. The language fixes the plotter unit (0.025 mm,
# 1016 to the inch) and the statements; where the machine puts its origin,
# which way it feeds and which way its across axis runs are machine matters,
# so those four geometry values are marked inferred and the calibration
# figure settles them. The limits are deliberately small figures that most
# roll cutters exceed; they are guards, not statements about a machine.
schema = 1
id = "catalogue-hpgl"
revision = 3
label = "Catalogue HP-GL cutter"
vendor = "Generic"
model = "HP-GL"
status = "standard"

[provenance]
[[provenance.documents]]
title = "HP-GL/2 and HP RTL Reference Guide (Hewlett-Packard)"
retrieved = "2026-12-16"
note = "public language reference: plotter units, IN, SP, PU, PD; the date is when this description was written"

[geometry]
plu_per_inch = 1016
feed_axis = "x"
flip_across = false

[geometry.origin]
corner = "lower-left"
across_positive = "away"

[limits]
max_across_in = 24
max_feed_in = 120

[language]
dialect = "hpgl"

[commands]
initialise = ["IN;"]
move_up = "PU{x},{y};"
move_down = "PD{x},{y};"
terminate = ["PU;"]

[capabilities]
tools = 1
arcs = false
cross_cut = false

[end_of_job]
owner = "host"
note = "lifts the blade and leaves the film where the job ended"
steps = [{ step = "lift_tool" }]

[[transport]]
kind = "usb_print"
queue_match = ["hpgl", "hp-gl", "cutter", "plotter"]
note = "a print queue that passes the job through unchanged"

[[transport]]
kind = "serial"
baud = [9600, 19200, 38400]
note = "the speed must match the machine's panel setting"

[[transport]]
kind = "tcp_raw"
port = 9100
note = "a cutter or print server listening for raw jobs"

[[setup]]
key = "command_mode"
label = "Command language"
must_be = "HP-GL"
where = "the machine's interface or command menu"
why = "the stream is HP-GL; a machine set to another language cuts nonsense"
source = "HP-GL language reference"

[confidence]
"geometry.plu_per_inch" = "inferred"
"geometry.feed_axis" = "inferred"
"geometry.flip_across" = "inferred"
"geometry.origin.corner" = "inferred"
$toml$);
  INSERT INTO api.sellable_products (code, name, film_type, width_in, length_ft, price_cents, currency, sort_order, active) VALUES
    ('PPF-60', 'Clear PPF 60 in', 'ppf', '60.00', '50.00', 8900000, 'RUB', 2, true),
    ('PPF-30', 'Clear PPF 30 in', 'ppf', '30.00', '50.00', 4700000, 'RUB', 1, true),
    ('MATTE-60', 'Matte PPF 60 in', 'ppf', '60.00', '25.00', 6100000, 'RUB', 3, true),
    ('OLD-48', 'Discontinued 48 in', 'vinyl', '48.00', '75.00', 100000, 'RUB', 0, false);
  INSERT INTO api.sellable_film (code, name, width_in, length_ft, price_cents, currency, sort_order) VALUES
    ('LEGACY-60', 'Legacy film 60 in', '60.00', '50.00', 7500000, 'RUB', 2),
    ('LEGACY-30', 'Legacy film 30 in', '30.00', '50.00', 3900000, 'RUB', 1);
  INSERT INTO api.film_orders (shop_id, product_code, product_name, width_in, length_ft, quantity, unit_price_cents,
                               currency, status, carrier, tracking_number, shipped_at, created_at)
  SELECT beta, 'PPF-30', 'Clear PPF 30 in', '30.00', '50.00', n, 4700000, 'RUB',
         CASE WHEN n = 22 THEN 'pending' ELSE 'shipped' END,
         CASE WHEN n = 22 THEN NULL ELSE 'CDEK' END,
         CASE WHEN n = 22 THEN NULL ELSE 'TRK' || lpad(n::text, 4, '0') END,
         CASE WHEN n = 22 THEN NULL ELSE timestamptz '2026-01-01T00:00:00Z' + make_interval(days => n, hours => 6) END,
         timestamptz '2026-01-01T00:00:00Z' + make_interval(days => n)
    FROM generate_series(1, 22) AS n;
  UPDATE api.shops SET anydesk_id = '987 654 321' WHERE id = beta;
  alpha_command := standin.queue_plotter_command(alpha, 'report', '{"why": "support asked for a report"}');
  beta_command := standin.queue_plotter_command(beta, 'test', '{}', 'another-computer');
  RETURN (base::jsonb || jsonb_build_object(
    'driver', driver,
    'anydesk', json_build_object('beta', '987 654 321'),
    'commands', json_build_object('alpha', alpha_command, 'beta', beta_command)))::json;
END
$$;
