-- Dates, masks and conversions with Oracle's meaning on the server: TO_DATE and TO_CHAR by any mask
-- (Portuguese names, fill mode, each wrong text with its own ORA code), TRUNC and ROUND of a date by
-- a format, ADD_MONTHS, LAST_DAY, NEXT_DAY, MONTHS_BETWEEN and TO_CHAR of a number by a mask. The
-- writer keeps the server's own to_char and date_trunc where their meaning is Oracle's.

-- (the date is an argument so that the server never calls it ahead on a constant it does not reach)
CREATE OR REPLACE FUNCTION dravo.ora_past_the_date_range(d timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
END $$;

-- A DATE lies between 01/01/4712 BC and 31/12/9999 23:59:59; written in SQL so that the server
-- puts the test in place of the call, as cheap per row as the comparisons.
CREATE OR REPLACE FUNCTION dravo.ora_in_range(d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN d >= timestamp '10000-01-01 00:00:00' OR d < timestamp '4712-01-01 00:00:00 BC'
              THEN dravo.ora_past_the_date_range(d) ELSE d END
$$;

-- The items of a date mask: an element in capitals with the text as written (its letter case), a
-- literal (element ''), 'FM', or '?' for a letter or digit that starts no element.
CREATE OR REPLACE FUNCTION dravo.ora_mask_items(mask text, OUT elements text[], OUT written text[])
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  known constant text[] := ARRAY['IYYY','YYYY','RRRR','SSSSS','HH24','HH12','MONTH','MON','DAY','DDD','YYY',
                                 'YY','RR','MM','DD','HH','MI','SS','DY','D','AM','PM','Q','WW','IW','W','CC','Y','J'];
  u text := upper(mask);
  n int := length(mask);
  i int := 1;
  e int;
  k text;
  matched boolean;
BEGIN
  elements := '{}';
  written := '{}';
  WHILE i <= n LOOP
    IF substr(u, i, 1) = '"' THEN
      e := strpos(substr(mask, i + 1), '"');
      IF e = 0 THEN e := n - i + 1; END IF;
      elements := elements || ''::text;
      written := written || substr(mask, i + 1, e - 1);
      i := i + e + 1;
      CONTINUE;
    END IF;
    matched := false;
    FOREACH k IN ARRAY known LOOP
      IF substr(u, i, length(k)) = k THEN
        elements := elements || k;
        written := written || substr(mask, i, length(k));
        i := i + length(k);
        matched := true;
        EXIT;
      END IF;
    END LOOP;
    CONTINUE WHEN matched;
    IF substr(u, i, 2) = 'FM' THEN
      elements := elements || 'FM'::text;
      written := written || ''::text;
      i := i + 2;
    ELSIF substr(u, i, 1) ~ '^[A-Z0-9]$' THEN
      elements := elements || '?'::text;
      written := written || substr(mask, i, 1);
      i := i + 1;
    ELSE
      elements := elements || ''::text;
      written := written || substr(mask, i, 1);
      i := i + 1;
    END IF;
  END LOOP;
END $$;

-- TO_DATE(text, mask): trailing elements may be left out, any punctuation stands for the mask's,
-- and what is wrong is named by Oracle's code.
CREATE OR REPLACE FUNCTION dravo.ora_to_date_read(t text, mask text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  months constant text[] := ARRAY['JAN','FEV','MAR','ABR','MAI','JUN','JUL','AGO','SET','OUT','NOV','DEZ'];
  names constant text[] := ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO',
                                 'SETEMBRO','OUTUBRO','NOVEMBRO','DEZEMBRO'];
  items record := dravo.ora_mask_items(mask);
  el text;
  yr int := 2000; mon int := 1; dy int := 1; hr int := 0; mi int := 0; se int := 0;
  pm boolean := false; twelve boolean := false; julian boolean := false;
  jd bigint := 0;
  i int := 1;
  n int := length(t);
  width int; got int; v bigint; m int; found_ boolean; rest text; ch text;
BEGIN
  FOREACH el IN ARRAY items.elements LOOP
    IF el = '?' THEN RAISE EXCEPTION 'ORA-01821: date format not recognized'; END IF;
    IF el IN ('IYYY', 'W', 'CC', 'Y', 'YYY', 'SSSSS') THEN
      RAISE EXCEPTION 'ORA-01820: format code cannot appear in date input format';
    END IF;
  END LOOP;
  WHILE i <= n AND substr(t, i, 1) = ' ' LOOP i := i + 1; END LOOP;
  FOREACH el IN ARRAY items.elements LOOP
    EXIT WHEN i > n;
    IF el = 'FM' THEN CONTINUE; END IF;
    IF el = '' THEN
      IF substr(t, i, 1) !~ '^[A-Za-z0-9]$' THEN i := i + 1; END IF;
      WHILE i <= n AND substr(t, i, 1) = ' ' LOOP i := i + 1; END LOOP;
      CONTINUE;
    END IF;
    IF el IN ('MON', 'MONTH') THEN
      rest := upper(substr(t, i));
      found_ := false;
      FOR m IN 1..12 LOOP
        IF left(rest, length(names[m])) = names[m] THEN
          mon := m; i := i + length(names[m]); found_ := true; EXIT;
        ELSIF left(rest, length(months[m])) = months[m] THEN
          mon := m; i := i + length(months[m]); found_ := true; EXIT;
        END IF;
      END LOOP;
      IF NOT found_ THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
      CONTINUE;
    END IF;
    IF el IN ('AM', 'PM') THEN
      rest := upper(substr(t, i, 2));
      IF rest NOT IN ('AM', 'PM') THEN RAISE EXCEPTION 'ORA-01855: AM/A.M. or PM/P.M. required'; END IF;
      pm := rest = 'PM';
      i := i + 2;
      CONTINUE;
    END IF;
    IF el IN ('DY', 'D', 'DAY') THEN
      WHILE i <= n LOOP
        ch := substr(t, i, 1);
        EXIT WHEN NOT (ch ~ '^[A-Za-z0-9-]$' OR ascii(ch) >= 128);
        i := i + 1;
      END LOOP;
      CONTINUE;
    END IF;
    IF el IN ('Q', 'WW', 'IW', 'DDD') THEN
      WHILE i <= n AND substr(t, i, 1) ~ '^[A-Za-z0-9]$' LOOP i := i + 1; END LOOP;
      CONTINUE;
    END IF;
    -- a four-digit year is read as it stands under RR too; J is a day count of up to seven digits
    width := CASE WHEN el IN ('YYYY', 'RR', 'RRRR') THEN 4 WHEN el = 'J' THEN 7 ELSE 2 END;
    v := 0; got := 0;
    WHILE i <= n AND got < width AND substr(t, i, 1) ~ '^[0-9]$' LOOP
      v := v * 10 + ascii(substr(t, i, 1)) - 48;
      i := i + 1; got := got + 1;
    END LOOP;
    IF got = 0 THEN
      RAISE EXCEPTION 'ORA-01858: a non-numeric character was found where a numeric was expected';
    END IF;
    CASE el
      WHEN 'YYYY' THEN yr := v;
      WHEN 'YY' THEN yr := 2000 + v;
      WHEN 'RR', 'RRRR' THEN yr := CASE WHEN got > 2 THEN v WHEN v < 50 THEN 2000 + v ELSE 1900 + v END;
      WHEN 'MM' THEN mon := v;
      WHEN 'DD' THEN dy := v;
      WHEN 'HH24' THEN hr := v;
      WHEN 'HH', 'HH12' THEN hr := v; twelve := true;
      WHEN 'MI' THEN mi := v;
      WHEN 'SS' THEN se := v;
      WHEN 'J' THEN jd := v; julian := true;
      ELSE NULL;
    END CASE;
  END LOOP;
  WHILE i <= n AND substr(t, i, 1) = ' ' LOOP i := i + 1; END LOOP;
  IF i <= n THEN RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string'; END IF;
  IF twelve THEN
    IF hr < 1 OR hr > 12 THEN RAISE EXCEPTION 'ORA-01849: hour must be between 1 and 12'; END IF;
    hr := hr % 12 + CASE WHEN pm THEN 12 ELSE 0 END;
  END IF;
  IF hr > 23 THEN RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23'; END IF;
  IF mi > 59 THEN RAISE EXCEPTION 'ORA-01851: minutes must be between 0 and 59'; END IF;
  IF se > 59 THEN RAISE EXCEPTION 'ORA-01852: seconds must be between 0 and 59'; END IF;
  IF julian THEN
    IF jd < 1 OR jd > 5373484 THEN RAISE EXCEPTION 'ORA-01854: julian date must be between 1 and 5373484'; END IF;
    RETURN timestamp '1899-12-30' + (jd - 2415019) * interval '1 day' + make_interval(hours => hr, mins => mi, secs => se);
  END IF;
  IF yr < 1 OR yr > 9999 THEN RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0'; END IF;
  IF mon < 1 OR mon > 12 THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
  IF dy < 1 OR dy > 31 THEN RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month'; END IF;
  IF dy > extract(day FROM make_date(yr, mon, 1) + interval '1 month' - interval '1 day') THEN
    RAISE EXCEPTION 'ORA-01839: date not valid for month specified';
  END IF;
  RETURN make_timestamp(yr, mon, dy, hr, mi, se);
END $$;

-- The same, a text of the NLS date format that is surely a date made at once (in SQL, so that the
-- server puts the test in place of the call); any other goes to the reading above.
CREATE OR REPLACE FUNCTION dravo.ora_to_date(t text, mask text) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN t IS NULL OR mask IS NULL THEN NULL
    WHEN CASE WHEN mask = 'DD/MM/YYYY HH24:MI:SS'
                THEN t ~ '^(0[1-9]|[12][0-9]|3[01])/(0[1-9]|1[0-2])/[0-9]{4}( ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])?$'
              WHEN mask = 'DD/MM/YYYY' THEN t ~ '^(0[1-9]|[12][0-9]|3[01])/(0[1-9]|1[0-2])/[0-9]{4}$'
              ELSE false END
     AND substr(t, 7, 4) <> '0000'
     AND (substr(t, 1, 2) <= '28'
          OR substr(t, 1, 2)::int <= extract(day FROM make_date(substr(t, 7, 4)::int, substr(t, 4, 2)::int, 1)
                                                        + interval '1 month' - interval '1 day'))
      THEN make_timestamp(substr(t, 7, 4)::int, substr(t, 4, 2)::int, substr(t, 1, 2)::int,
                          coalesce(nullif(substr(t, 12, 2), '')::int, 0), coalesce(nullif(substr(t, 15, 2), '')::int, 0),
                          coalesce(nullif(substr(t, 18, 2), '')::int, 0))
    ELSE dravo.ora_to_date_read(t, mask)
  END
$$;

-- A name in the letter case its mask element was written in: "DAY", "Day" (each word
-- capitalised, "Quinta-Feira") or "day".
CREATE OR REPLACE FUNCTION dravo.ora_in_case(name text, written text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE
    WHEN length(written) < 2 OR substr(written, 2, 1) !~ '^[a-z]$' THEN name
    WHEN substr(written, 1, 1) ~ '^[A-Z]$' THEN
      array_to_string(ARRAY(SELECT left(w, 1) || translate(lower(substr(w, 2)), 'ÇÁÉÍÓÚÂÊÔÃÕ', 'çáéíóúâêôãõ')
                            FROM unnest(string_to_array(name, '-')) WITH ORDINALITY AS p(w, k) ORDER BY k), '-')
    ELSE translate(lower(name), 'ÇÁÉÍÓÚÂÊÔÃÕ', 'çáéíóúâêôãõ')
  END
$$;

-- TO_CHAR(date, mask): Portuguese names padded to the widest one unless in fill mode, FM turning
-- fill mode on and off, whole seconds.
CREATE OR REPLACE FUNCTION dravo.ora_to_char_date(d timestamp, mask text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  months constant text[] := ARRAY['JAN','FEV','MAR','ABR','MAI','JUN','JUL','AGO','SET','OUT','NOV','DEZ'];
  mnames constant text[] := ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO',
                                  'SETEMBRO','OUTUBRO','NOVEMBRO','DEZEMBRO'];
  days constant text[] := ARRAY['DOM','SEG','TER','QUA','QUI','SEX','SAB'];
  dnames constant text[] := ARRAY['DOMINGO','SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA',
                                  'SEXTA-FEIRA','SÁBADO'];
  items record := dravo.ora_mask_items(mask);
  v timestamp := date_trunc('second', d + interval '0.5 second');
  yr int := extract(year FROM v);
  mo int := extract(month FROM v);
  dd int := extract(day FROM v);
  hh int := extract(hour FROM v);
  mi int := extract(minute FROM v);
  ss int := extract(second FROM v);
  dow int := extract(dow FROM v) + 1;
  doy int := extract(doy FROM v);
  fm boolean := false;
  el text; w text; nm text;
  k int;
  out text := '';
BEGIN
  IF '?' = ANY (items.elements) THEN RAISE EXCEPTION 'ORA-01821: date format not recognized'; END IF;
  -- a year before Christ counts back from 0 on the server, from -1 in the year's digits
  IF yr < 0 THEN yr := yr + 1; END IF;
  FOR k IN 1..coalesce(array_length(items.elements, 1), 0) LOOP
    el := items.elements[k];
    w := items.written[k];
    IF el = '' THEN out := out || w; CONTINUE; END IF;
    IF el = 'FM' THEN fm := NOT fm; CONTINUE; END IF;
    out := out || CASE el
      WHEN 'YYYY' THEN dravo.ora_pad(yr, 4, fm)
      WHEN 'RRRR' THEN dravo.ora_pad(yr, 4, fm)
      WHEN 'YYY' THEN dravo.ora_pad(yr % 1000, 3, fm)
      WHEN 'Y' THEN (yr % 10)::text
      WHEN 'CC' THEN dravo.ora_pad((yr + 99) / 100, 2, fm)
      WHEN 'W' THEN ((dd - 1) / 7 + 1)::text
      WHEN 'SSSSS' THEN dravo.ora_pad(hh * 3600 + mi * 60 + ss, 5, fm)
      WHEN 'IYYY' THEN dravo.ora_pad(extract(isoyear FROM v)::int, 4, fm)
      WHEN 'J' THEN ((v::date - date '1899-12-30') + 2415019)::text
      WHEN 'YY' THEN dravo.ora_pad(((yr % 100) + 100) % 100, 2, fm)
      WHEN 'RR' THEN dravo.ora_pad(((yr % 100) + 100) % 100, 2, fm)
      WHEN 'MM' THEN dravo.ora_pad(mo, 2, fm)
      WHEN 'DD' THEN dravo.ora_pad(dd, 2, fm)
      WHEN 'HH24' THEN dravo.ora_pad(hh, 2, fm)
      WHEN 'HH' THEN dravo.ora_pad(CASE WHEN hh % 12 = 0 THEN 12 ELSE hh % 12 END, 2, fm)
      WHEN 'HH12' THEN dravo.ora_pad(CASE WHEN hh % 12 = 0 THEN 12 ELSE hh % 12 END, 2, fm)
      WHEN 'MI' THEN dravo.ora_pad(mi, 2, fm)
      WHEN 'SS' THEN dravo.ora_pad(ss, 2, fm)
      WHEN 'MON' THEN dravo.ora_in_case(months[mo], w)
      WHEN 'MONTH' THEN CASE WHEN fm THEN dravo.ora_in_case(mnames[mo], w) ELSE rpad(dravo.ora_in_case(mnames[mo], w), 9) END
      WHEN 'D' THEN dow::text
      WHEN 'DY' THEN dravo.ora_in_case(days[dow], w)
      WHEN 'DAY' THEN CASE WHEN fm THEN dravo.ora_in_case(dnames[dow], w) ELSE rpad(dravo.ora_in_case(dnames[dow], w), 13) END
      WHEN 'DDD' THEN dravo.ora_pad(doy, 3, fm)
      WHEN 'Q' THEN ((mo - 1) / 3 + 1)::text
      WHEN 'WW' THEN dravo.ora_pad((doy - 1) / 7 + 1, 2, fm)
      WHEN 'IW' THEN dravo.ora_pad(extract(week FROM v)::int, 2, fm)
      WHEN 'AM' THEN CASE WHEN hh < 12 THEN 'AM' ELSE 'PM' END
      WHEN 'PM' THEN CASE WHEN hh < 12 THEN 'AM' ELSE 'PM' END
      ELSE ''
    END;
  END LOOP;
  RETURN NULLIF(out, '');
END $$;

-- A number in at least `width` digits, or as it is in fill mode.
CREATE OR REPLACE FUNCTION dravo.ora_pad(v int, width int, fm boolean) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN fm OR v < 0 THEN v::text ELSE lpad(v::text, greatest(width, length(v::text)), '0') END
$$;

-- TRUNC(date, format): the start of the day, week, month, quarter, year, hour or minute.
CREATE OR REPLACE FUNCTION dravo.ora_trunc_date(d timestamp, fmt text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  f text := upper(fmt);
BEGIN
  IF f IN ('MM', 'MON', 'MONTH', 'RM') THEN RETURN date_trunc('month', d); END IF;
  IF f IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY') THEN RETURN date_trunc('year', d); END IF;
  IF f = 'Q' THEN RETURN date_trunc('quarter', d); END IF;
  IF f IN ('D', 'DY', 'DAY') THEN RETURN date_trunc('day', d) - extract(dow FROM d)::int * interval '1 day'; END IF;
  IF f = 'IW' THEN RETURN date_trunc('week', d); END IF;
  IF f = 'WW' THEN RETURN date_trunc('day', d) - ((extract(doy FROM d)::int - 1) % 7) * interval '1 day'; END IF;
  IF f = 'W' THEN RETURN date_trunc('day', d) - ((extract(day FROM d)::int - 1) % 7) * interval '1 day'; END IF;
  IF f IN ('HH', 'HH24', 'HH12') THEN RETURN date_trunc('hour', d); END IF;
  IF f = 'MI' THEN RETURN date_trunc('minute', d); END IF;
  IF f IN ('DD', 'DDD', 'J') THEN RETURN date_trunc('day', d); END IF;
  RAISE EXCEPTION 'ORA-01898: too many precision specifiers';
END $$;

-- ROUND(date, format): the unit's start when the date lies in its first half, else the next one's.
CREATE OR REPLACE FUNCTION dravo.ora_round_date(d timestamp, fmt text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  f text := upper(fmt);
  start timestamp := dravo.ora_trunc_date(d, fmt);
  mo int := extract(month FROM d);
  dd int := extract(day FROM d);
BEGIN
  IF f IN ('MM', 'MON', 'MONTH', 'RM') THEN
    RETURN CASE WHEN dd >= 16 THEN start + interval '1 month' ELSE start END;
  END IF;
  IF f IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY') THEN
    RETURN CASE WHEN mo >= 7 THEN start + interval '1 year' ELSE start END;
  END IF;
  IF f = 'Q' THEN
    RETURN CASE WHEN (mo - 1) % 3 = 2 OR ((mo - 1) % 3 = 1 AND dd >= 16) THEN start + interval '3 months' ELSE start END;
  END IF;
  IF f IN ('D', 'DY', 'DAY', 'IW', 'WW', 'W') THEN RETURN dravo.ora_trunc_date(d + interval '84 hours', f); END IF;
  IF f IN ('HH', 'HH24', 'HH12') THEN RETURN date_trunc('hour', d + interval '30 minutes'); END IF;
  IF f = 'MI' THEN RETURN date_trunc('minute', d + interval '30 seconds'); END IF;
  IF f IN ('DD', 'DDD', 'J') THEN RETURN date_trunc('day', d + interval '12 hours'); END IF;
  RETURN start;
END $$;

-- ADD_MONTHS: the last day of a month stays the last day, the time of day is kept.
CREATE OR REPLACE FUNCTION dravo.ora_add_months(d timestamp, months numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  m numeric := trunc(months);
  r timestamp;
BEGIN
  IF abs(m) > 12 * 15000 THEN RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0'; END IF;
  r := d + m::int * interval '1 month';
  IF date_trunc('day', d) = date_trunc('month', d) + interval '1 month' - interval '1 day' THEN
    r := date_trunc('month', r) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d));
  END IF;
  -- the year before 1 is no year of a DATE's
  IF r < timestamp '0001-01-01 00:00:00' THEN RETURN dravo.ora_past_the_date_range(r); END IF;
  RETURN dravo.ora_in_range(r);
END $$;

CREATE OR REPLACE FUNCTION dravo.ora_last_day(d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d))
$$;

-- MONTHS_BETWEEN: whole months when the days of the month agree or both are the last day;
-- otherwise the rest counts in 31-day months, time of day included.
CREATE OR REPLACE FUNCTION dravo.ora_months_between(a timestamp, b timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$
  -- in the fifteen significant digits the embedded engine counts them in
  SELECT CAST(CAST(((extract(year FROM a) - extract(year FROM b)) * 12 + extract(month FROM a) - extract(month FROM b)
         + CASE WHEN extract(day FROM a) = extract(day FROM b)
                  OR (dravo.ora_last_day(date_trunc('day', a)) = date_trunc('day', a)
                      AND dravo.ora_last_day(date_trunc('day', b)) = date_trunc('day', b)) THEN 0
                ELSE ((extract(day FROM a) + extract(epoch FROM a - date_trunc('day', a)) / 86400)
                      - (extract(day FROM b) + extract(epoch FROM b - date_trunc('day', b)) / 86400)) / 31 END)
              AS double precision) AS numeric)
$$;

-- NEXT_DAY(date, day name): the first later date on that day of the week, its time kept; the name
-- Portuguese, full or short, in any letter case.
CREATE OR REPLACE FUNCTION dravo.ora_next_day(d timestamp, name text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  u text := rtrim(translate(upper(name), 'çá', 'ÇÁ'), ' ');
  want int;
  ahead int;
BEGIN
  want := array_position(ARRAY['DOMINGO','SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA','SEXTA-FEIRA','SÁBADO'], u);
  IF want IS NULL THEN want := array_position(ARRAY['DOM','SEG','TER','QUA','QUI','SEX','SAB'], u); END IF;
  IF want IS NULL AND u = 'SÁB' THEN want := 7; END IF;
  IF want IS NULL THEN RAISE EXCEPTION 'ORA-01846: not a valid day of the week'; END IF;
  ahead := (want - (extract(dow FROM d)::int + 1) + 7) % 7;
  RETURN dravo.ora_in_range(d + CASE WHEN ahead = 0 THEN 7 ELSE ahead END * interval '1 day');
END $$;

CREATE OR REPLACE FUNCTION dravo.ora_invalid_number(t text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  RAISE EXCEPTION 'ORA-01722: invalid number';
END $$;

-- Text as a number by the ERP's decimal comma, ORA-01722 when it is none. The server's numeric reads
-- the rest as Oracle does once the full stop and its NaN and Infinity are refused; in SQL, so that
-- the server puts the test in place of the call (TO_NUMBER of a code on every row).
CREATE OR REPLACE FUNCTION dravo.ora_to_number(t text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN strpos(t, '.') > 0 OR strpos(t, 'n') > 0 OR strpos(t, 'N') > 0 THEN dravo.ora_invalid_number(t)
              ELSE CAST(replace(t, ',', '.') AS numeric) END
$$;

-- TO_NUMBER(text, mask): a mask with a full stop reads '.' as the decimal point and ',' as the
-- group separator; one with a comma alone drops the commas.
CREATE OR REPLACE FUNCTION dravo.ora_to_number(t text, mask text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  s text := t;
BEGIN
  IF strpos(mask, '.') > 0 THEN
    s := replace(replace(replace(s, ',', ''), '.', '#'), '#', ',');
  ELSIF strpos(mask, ',') > 0 THEN
    s := replace(s, ',', '');
  ELSE
    s := replace(s, '.', '');
  END IF;
  RETURN dravo.ora_to_number(s);
END $$;

-- TO_CHAR(number, mask): digit places 9 and 0, separators ',' '.' G D, FM in front and PR at the
-- end (a negative in angle brackets); a blank for a positive's sign, '#' past the mask's digits.
CREATE OR REPLACE FUNCTION dravo.ora_to_char_number(v numeric, mask_in text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  mask text := upper(mask_in);
  fm boolean := false; pr boolean := false; neg boolean := v < 0;
  dec int; intm text; fracm text; decimals int := 0; positions int := 0;
  num text; ip text; fp text; body text := ''; firstzero int; di int; k int; m text; c text;
  anydigit boolean; lead int; trimmed text; fi int := 1; more boolean;
BEGIN
  -- digit places, separators and the fill-mode flag, with PR only at the end
  IF mask !~ '^(FM)?[0-9,.DG$]*(PR)?$' OR mask !~ '[09]' THEN RAISE EXCEPTION 'ORA-01481: invalid number format model'; END IF;
  IF left(mask, 2) = 'FM' THEN fm := true; mask := substr(mask, 3); END IF;
  IF right(mask, 2) = 'PR' THEN pr := true; mask := left(mask, -2); END IF;
  dec := coalesce(nullif(least(nullif(strpos(mask, '.'), 0), nullif(strpos(mask, 'D'), 0)), 0), 0);
  intm := CASE WHEN dec > 0 THEN left(mask, dec - 1) ELSE mask END;
  fracm := CASE WHEN dec > 0 THEN substr(mask, dec + 1) ELSE '' END;
  decimals := length(fracm) - length(translate(fracm, '90', ''));
  positions := length(intm) - length(translate(intm, '90', ''));
  num := round(abs(v), decimals)::text;
  ip := split_part(num, '.', 1);
  fp := CASE WHEN decimals > 0 THEN rpad(split_part(num, '.', 2), decimals, '0') ELSE '' END;
  IF ip = '0' THEN ip := ''; END IF;
  IF length(ip) > positions THEN RETURN repeat('#', length(mask) + CASE WHEN pr THEN 2 ELSE 1 END); END IF;
  firstzero := strpos(intm, '0');
  di := length(ip);
  FOR k IN REVERSE length(intm)..1 LOOP
    m := substr(intm, k, 1);
    IF m IN ('9', '0') THEN
      IF di >= 1 THEN c := substr(ip, di, 1); di := di - 1;
      ELSIF firstzero > 0 AND k >= firstzero THEN c := '0';
      ELSE c := ' '; END IF;
    ELSIF m IN (',', 'G') THEN
      more := di >= 1 OR (firstzero > 0 AND k > firstzero);
      c := CASE WHEN NOT more THEN ' ' WHEN m = ',' THEN ',' ELSE '.' END;
    ELSE c := ' ';
    END IF;
    body := c || body;
  END LOOP;
  anydigit := btrim(body, ' ') <> '';
  IF NOT anydigit AND decimals = 0 AND body <> '' THEN body := left(body, -1) || '0'; END IF;
  IF dec > 0 THEN
    body := body || CASE WHEN substr(mask, dec, 1) = 'D' THEN ',' ELSE '.' END;
    FOR k IN 1..length(fracm) LOOP
      IF substr(fracm, k, 1) IN ('9', '0') THEN body := body || substr(fp, fi, 1); fi := fi + 1; END IF;
    END LOOP;
  END IF;
  trimmed := ltrim(body, ' ');
  lead := length(body) - length(trimmed);
  IF pr THEN
    IF fm THEN RETURN NULLIF(CASE WHEN neg THEN '<' || trimmed || '>' ELSE trimmed END, ''); END IF;
    RETURN repeat(' ', lead) || CASE WHEN neg THEN '<' || trimmed || '>' ELSE ' ' || trimmed || ' ' END;
  END IF;
  IF fm THEN RETURN NULLIF(CASE WHEN neg THEN '-' ELSE '' END || trimmed, ''); END IF;
  RETURN repeat(' ', lead) || CASE WHEN neg THEN '-' ELSE ' ' END || trimmed;
END $$;
