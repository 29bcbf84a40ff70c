-- The functions, aggregates and windows the server writer calls where the server's own differ from
-- Oracle's: percentiles and KEEP over the values an aggregate gathers in its order, the text
-- functions with Oracle's positions and letters, REMAINDER, a text held to its size, and the order
-- keys of RANGE frames over decimals and dates.

-- Where PERCENTILE_CONT of n values in their order falls: between the rows lo and hi around
-- r = 1 + p * (n - 1); a fraction outside 0 to 1 is Oracle's refusal, and no row (lo Null) for no
-- values or no fraction.
CREATE OR REPLACE FUNCTION dravo.ora_percentile_place(n integer, p numeric, OUT lo integer, OUT hi integer, OUT r numeric)
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p IS NOT NULL AND (p < 0 OR p > 1) THEN
        RAISE EXCEPTION 'ORA-30493: The percentile value should be a number between 0 and 1.';
    END IF;
    IF p IS NULL OR n = 0 THEN RETURN; END IF;
    r := 1 + p * (n - 1);
    lo := floor(r);
    hi := ceil(r);
END $$;

-- PERCENTILE_CONT of the values in their order (NULLs left out): between the rows around the
-- place, in proportion, exactly.
CREATE OR REPLACE FUNCTION dravo.ora_percentile_cont(v numeric[], p numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    w record := dravo.ora_percentile_place(coalesce(array_length(v, 1), 0), p);
BEGIN
    IF w.lo IS NULL THEN RETURN NULL; END IF;
    IF w.lo = w.hi THEN RETURN v[w.lo]; END IF;
    RETURN (w.hi - w.r) * v[w.lo] + (w.r - w.lo) * v[w.hi];
END $$;

-- ... of dates, on their continuous scale, to the whole second.
CREATE OR REPLACE FUNCTION dravo.ora_percentile_cont(v timestamp[], p numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    w record := dravo.ora_percentile_place(coalesce(array_length(v, 1), 0), p);
BEGIN
    IF w.lo IS NULL THEN RETURN NULL; END IF;
    IF w.lo = w.hi THEN RETURN v[w.lo]; END IF;
    RETURN v[w.lo] + make_interval(secs => round((w.r - w.lo) * extract(epoch FROM v[w.hi] - v[w.lo])));
END $$;

-- PERCENTILE_DISC: the first value whose cumulative share reaches the fraction.
CREATE OR REPLACE FUNCTION dravo.ora_percentile_disc(v anyarray, p numeric) RETURNS anyelement
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    n integer := coalesce(array_length(v, 1), 0);
    w record := dravo.ora_percentile_place(n, p);
BEGIN
    IF w.lo IS NULL THEN RETURN NULL; END IF;
    RETURN v[least(greatest(ceil(p * n), 1)::integer, n)];
END $$;

-- SUM, AVG or COUNT of the values whose keys are the first keys: the values and their keys in
-- the order KEEP (DENSE_RANK FIRST|LAST ORDER BY keys) reads them.
CREATE OR REPLACE FUNCTION dravo.ora_keep_total(fn text, v numeric[], k jsonb[]) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE fn WHEN 'SUM' THEN sum(x) WHEN 'AVG' THEN avg(x) ELSE count(x) END
      FROM unnest(v, k) AS u(x, y) WHERE y = k[1]
$$;

-- INSTR(text, sub, start, occurrence): a negative start searches backwards from that many
-- characters before the end; 0 when absent.
CREATE OR REPLACE FUNCTION dravo.ora_instr(s text, sub text, start numeric, occurrence numeric) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    st integer := trunc(start);
    occ integer := trunc(occurrence);
    n integer := length(s);
    m integer := length(sub);
    found integer := 0;
    p integer;
BEGIN
    IF st = 0 OR occ < 1 THEN RETURN 0; END IF;
    IF st > 0 THEN
        p := st;
        WHILE p + m - 1 <= n LOOP
            IF substr(s, p, m) = sub THEN
                found := found + 1;
                IF found = occ THEN RETURN p; END IF;
            END IF;
            p := p + 1;
        END LOOP;
    ELSE
        p := n + st - m + 2;
        WHILE p >= 1 LOOP
            IF p + m - 1 <= n AND substr(s, p, m) = sub THEN
                found := found + 1;
                IF found = occ THEN RETURN p; END IF;
            END IF;
            p := p - 1;
        END LOOP;
    END IF;
    RETURN 0;
END $$;

-- INITCAP: the first letter of each word upper case, the others lower; words are runs of letters
-- and digits, the accented letters Portuguese uses among them.
CREATE OR REPLACE FUNCTION dravo.ora_initcap(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    lo constant text := 'abcdefghijklmnopqrstuvwxyzàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ';
    up constant text := 'ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ';
    out text := '';
    c text;
    start boolean := true;
    word boolean;
BEGIN
    FOR i IN 1 .. length(s) LOOP
        c := substr(s, i, 1);
        word := c ~ '^[A-Za-z0-9]$' OR strpos(lo, c) > 0 OR strpos(up, c) > 0 OR ascii(c) > 127;
        IF word THEN
            c := CASE WHEN start THEN translate(c, lo, up) ELSE translate(c, up, lo) END;
        END IF;
        out := out || c;
        start := NOT word;
    END LOOP;
    RETURN out;
END $$;

-- REMAINDER(m, n): m - n * N, N the integer nearest m / n (the even one at a half).
CREATE OR REPLACE FUNCTION dravo.ora_remainder(m numeric, n numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    q numeric := m / n;
    w numeric := round(q);
BEGIN
    IF abs(q - trunc(q)) = 0.5 THEN w := 2 * round(q / 2); END IF;
    RETURN m - n * w;
END $$;

-- A text held to a size of `size` characters, as CAST(x AS VARCHAR2(size)) holds it.
CREATE OR REPLACE FUNCTION dravo.ora_varchar(s text, size integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF length(s) > size THEN
        RAISE EXCEPTION 'ORA-12899: value too large for column (actual: %, maximum: %)', length(s), size;
    END IF;
    RETURN s;
END $$;

-- The order key of a RANGE frame over a number whose offsets the text scaled to whole numbers.
CREATE OR REPLACE FUNCTION dravo.ora_frame_num(x numeric, places integer) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT x * power(10::numeric, places) $$;

-- ... over a date, as whole seconds, where DAY TO SECOND offsets are whole numbers.
CREATE OR REPLACE FUNCTION dravo.ora_frame_key(d timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT round(extract(epoch FROM d)) $$;

-- ... over a date as (month, second in the month), n months being n * 32 days; a date whose day
-- a bound's month lacks is refused, as Oracle's date - INTERVAL 'n' MONTH.
CREATE OR REPLACE FUNCTION dravo.ora_frame_key(d timestamp, m1 bigint, m2 bigint) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    y integer;
    mo integer;
    dy integer;
    total bigint;
    ty bigint;
    tm integer;
    m bigint;
BEGIN
    IF d IS NULL THEN RETURN NULL; END IF;
    y := extract(year FROM d);
    mo := extract(month FROM d);
    dy := extract(day FROM d);
    FOREACH m IN ARRAY ARRAY[m1, m2] LOOP
        CONTINUE WHEN m IS NULL;
        total := y * 12 + (mo - 1) + m;
        ty := floor(total / 12.0);
        tm := total - ty * 12 + 1;
        IF ty > 9999 OR ty < -4712 THEN
            RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
        END IF;
        IF dy > extract(day FROM (make_date(ty::integer, tm, 1) + interval '1 month' - interval '1 day')) THEN
            RAISE EXCEPTION 'ORA-01839: date not valid for month specified';
        END IF;
    END LOOP;
    RETURN (y * 12 + (mo - 1))::numeric * 2764800 + (dy - 1) * 86400
           + round(extract(epoch FROM d - date_trunc('day', d)));
END $$;

-- A position, an occurrence, a return option or a subexpression of the REGEXP_ functions: a whole
-- number from `lo` to `hi`, else ORA-01428; NULL stays NULL.
CREATE OR REPLACE FUNCTION dravo.ora_regexp_arg(n numeric, lo integer, hi bigint) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n IS NULL THEN RETURN NULL; END IF;
    IF trunc(n) < lo OR trunc(n) > hi THEN
        RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', n;
    END IF;
    RETURN trunc(n);
END $$;
