-- The starter catalog of the objects base (arm.db): drawing forms (sheet
-- frames, title blocks, text documents) and building objects (rolled steel
-- sections, precast concrete lintels), each with its sizes, views, scope
-- points, calculation nodes, items and parameters. data/README.md describes
-- the content and where its values come from.
--
-- The geometry is written once per family below into scratch tables and then
-- numbered into the catalog tables, so keys are consecutive and every row
-- refers to rows that exist. Lengths are millimetres at scale 1.

-- ---- Scratch tables (dropped at the end)

CREATE TEMP TABLE g_obj (id INTEGER, grp INTEGER, layer INTEGER, name TEXT, spec TEXT, descr TEXT, doc TEXT);
-- Variants (sizes): w, h the sheet or section sizes; b, s, t the section's
-- other sizes; len the length; mass; mark the size's own designation.
CREATE TEMP TABLE g_var (s0 INTEGER PRIMARY KEY, obj INTEGER, ord INTEGER, name TEXT,
  w REAL DEFAULT 0, h REAL DEFAULT 0, b REAL DEFAULT 0, s REAL DEFAULT 0, t REAL DEFAULT 0,
  len REAL DEFAULT 0, mass REAL DEFAULT 0, rows INTEGER DEFAULT 0, mark TEXT);
CREATE TEMP TABLE g_view (o0 INTEGER PRIMARY KEY, s0 INTEGER, kind INTEGER);
-- Scope points of a view by order key; calculation nodes are item points
-- placed from scope point `sp` by (x, y).
CREATE TEMP TABLE g_sp (geo INTEGER, ord INTEGER, kind INTEGER, x REAL, y REAL);
CREATE TEMP TABLE g_item (geo INTEGER, n INTEGER, kind INTEGER, weight INTEGER DEFAULT -1,
  ltype TEXT DEFAULT 'default', text TEXT, reserve INTEGER DEFAULT 0, height REAL DEFAULT 2.5);
CREATE TEMP TABLE g_pt (geo INTEGER, n INTEGER, idx INTEGER, sp INTEGER DEFAULT 1, x REAL, y REAL);
-- Parameters: a text value per size (the size's column `col`), or a numeric
-- value per view (numeric = 1) with its two codes.
CREATE TEMP TABLE g_par (obj INTEGER, n INTEGER, name TEXT, col TEXT, numeric INTEGER DEFAULT 0);

-- ---- Groups

INSERT INTO a718 (ia, ip, a1) VALUES
  (1, 0, 'Оформление чертежей'),
  (239, 1, 'Рамка чертежа'),
  (240, 1, 'Штамп'),
  (241, 1, 'Текстовые документы'),
  (2, 0, 'Металлические конструкции'),
  (3, 2, 'Двутавры'),
  (4, 2, 'Швеллеры'),
  (5, 0, 'Железобетонные изделия'),
  (6, 5, 'Перемычки брусковые');

-- ---- Layers

INSERT INTO k212 (kt0, kt1) VALUES (1, '0'), (2, 'Оформление'), (3, 'Металлоконструкции'), (4, 'Железобетон');

-- ---- Objects

INSERT INTO g_obj VALUES
  (134, 239, 2, 'Формат A4', 'ГОСТ 2.301-68', 'Рамка листа формата A4 и кратных форматов', 'frames.html'),
  (135, 239, 2, 'Формат A3', 'ГОСТ 2.301-68', 'Рамка листа формата A3 и кратных форматов', 'frames.html'),
  (136, 239, 2, 'Формат A2', 'ГОСТ 2.301-68', 'Рамка листа формата A2 и кратных форматов', 'frames.html'),
  (137, 239, 2, 'Формат A1', 'ГОСТ 2.301-68', 'Рамка листа формата A1 и кратных форматов', 'frames.html'),
  (138, 239, 2, 'Формат A0', 'ГОСТ 2.301-68', 'Рамка листа формата A0 и кратных форматов', 'frames.html'),
  (140, 240, 2, 'Основная надпись. Форма 3', 'ГОСТ Р 21.101-2020', 'Основная надпись первого листа чертежа', 'titleblocks.html'),
  (141, 240, 2, 'Основная надпись. Форма 6', 'ГОСТ Р 21.101-2020', 'Основная надпись последующих листов', 'titleblocks.html'),
  (150, 241, 2, 'Ведомость рабочих чертежей', 'ГОСТ Р 21.101-2020, форма 2', 'Ведомость рабочих чертежей основного комплекта', 'documents.html'),
  (151, 241, 2, 'Спецификация', 'ГОСТ Р 21.101-2020, форма 7', 'Спецификация к схеме расположения', 'documents.html'),
  (200, 3, 3, 'Двутавр', 'ГОСТ 8239-89', 'Двутавр стальной горячекатаный с уклоном внутренних граней полок', 'ibeam.html'),
  (201, 4, 3, 'Швеллер', 'ГОСТ 8240-97', 'Швеллер стальной горячекатаный, серия У', 'channel.html'),
  (210, 6, 4, 'Перемычка 2ПБ', 'ГОСТ 948-2016', 'Перемычка железобетонная брусковая сечением 120×140', 'lintel.html'),
  (211, 6, 4, 'Перемычка 3ПБ', 'ГОСТ 948-2016', 'Перемычка железобетонная брусковая сечением 120×220', 'lintel.html');

INSERT INTO a210 (a0, a1, a2, a3, a4) SELECT id, name, spec, descr, doc FROM g_obj ORDER BY id;
INSERT INTO a220 (a0, b0) SELECT id, grp FROM g_obj ORDER BY id;
INSERT INTO a220 (a0, b0) VALUES (134, 1000000), (200, 1000000);  -- favourites
INSERT INTO a222 (r0, r1) SELECT id, layer FROM g_obj ORDER BY id;

-- ---- Sizes

-- Sheet formats: the base format first, then its multiples, the long side
-- across and the base's short side up. The multiples' long sides are those
-- of the table of ГОСТ 2.301-68, rounded there, not n times the short side.
WITH base(obj, fmt, short, long, first) AS (VALUES
    (134, 'A4', 210, 297, 0), (135, 'A3', 297, 420, 1), (136, 'A2', 420, 594, 1),
    (137, 'A1', 594, 841, 1), (138, 'A0', 841, 1189, 1)),
  multiple(obj, n, long) AS (VALUES
    (134, 3, 630), (134, 4, 841), (134, 5, 1051), (134, 6, 1261), (134, 7, 1471), (134, 8, 1682), (134, 9, 1892),
    (135, 3, 891), (135, 4, 1189), (135, 5, 1486), (135, 6, 1783), (135, 7, 2080),
    (136, 3, 1261), (136, 4, 1682), (136, 5, 2102), (137, 3, 1783), (137, 4, 2378), (138, 2, 1682), (138, 3, 2523))
INSERT INTO g_var (obj, ord, name, w, h)
  SELECT obj, ord, name, w, h FROM (
    SELECT obj, 1 AS ord, fmt AS name,
           CASE first WHEN 0 THEN short ELSE long END AS w, CASE first WHEN 0 THEN long ELSE short END AS h
      FROM base
    UNION ALL
    SELECT m.obj, 1 + (SELECT count(*) FROM multiple m2 WHERE m2.obj = m.obj AND m2.n <= m.n),
           b.fmt || '×' || m.n, m.long, b.long
      FROM multiple m JOIN base b ON b.obj = m.obj)
  ORDER BY obj, ord;

INSERT INTO g_var (obj, ord, name) VALUES (140, 1, 'Чертежи'), (141, 1, 'Последующие листы');
INSERT INTO g_var (obj, ord, name, rows) VALUES
  (150, 1, '10 строк', 10), (150, 2, '20 строк', 20), (151, 1, '10 строк', 10), (151, 2, '20 строк', 20);

-- I-beams: h, b, s (web), t (flange), mass of 1 m.
INSERT INTO g_var (obj, ord, name, mark, h, b, s, t, mass, len) VALUES
  (200, 1, '№10', '10', 100, 55, 4.5, 7.2, 9.46, 6000),
  (200, 2, '№12', '12', 120, 64, 4.8, 7.3, 11.5, 6000),
  (200, 3, '№14', '14', 140, 73, 4.9, 7.5, 13.7, 6000),
  (200, 4, '№16', '16', 160, 81, 5.0, 7.8, 15.9, 6000),
  (200, 5, '№18', '18', 180, 90, 5.1, 8.1, 18.4, 6000),
  (200, 6, '№20', '20', 200, 100, 5.2, 8.4, 21.0, 6000),
  (200, 7, '№22', '22', 220, 110, 5.4, 8.7, 24.0, 6000),
  (200, 8, '№24', '24', 240, 115, 5.6, 9.5, 27.3, 6000),
  (200, 9, '№27', '27', 270, 125, 6.0, 9.8, 31.5, 6000),
  (200, 10, '№30', '30', 300, 135, 6.5, 10.2, 36.5, 6000);
-- Channels, series У.
INSERT INTO g_var (obj, ord, name, mark, h, b, s, t, mass, len) VALUES
  (201, 1, '10У', '10У', 100, 46, 4.5, 7.6, 8.59, 6000),
  (201, 2, '12У', '12У', 120, 52, 4.8, 7.8, 10.4, 6000),
  (201, 3, '14У', '14У', 140, 58, 4.9, 8.1, 12.3, 6000),
  (201, 4, '16У', '16У', 160, 64, 5.0, 8.4, 14.2, 6000),
  (201, 5, '18У', '18У', 180, 70, 5.1, 8.7, 16.3, 6000),
  (201, 6, '20У', '20У', 200, 76, 5.2, 9.0, 18.4, 6000);
-- Lintels: length, section b × h; mass of concrete at 2500 kg/m³.
WITH lintel(obj, ord, mark, len) AS (VALUES
    (210, 1, '2ПБ10-1', 1030), (210, 2, '2ПБ13-1', 1290), (210, 3, '2ПБ16-2', 1550),
    (210, 4, '2ПБ17-2', 1680), (210, 5, '2ПБ19-3', 1940), (210, 6, '2ПБ22-3', 2200),
    (210, 7, '2ПБ25-3', 2460), (210, 8, '2ПБ26-4', 2590), (210, 9, '2ПБ29-4', 2850),
    (210, 10, '2ПБ30-4', 2980),
    (211, 1, '3ПБ13-37', 1290), (211, 2, '3ПБ16-37', 1550), (211, 3, '3ПБ18-37', 1810),
    (211, 4, '3ПБ21-8', 2070), (211, 5, '3ПБ25-8', 2460), (211, 6, '3ПБ27-8', 2720),
    (211, 7, '3ПБ30-8', 2980))
INSERT INTO g_var (obj, ord, name, mark, len, b, h, mass)
  SELECT obj, ord, mark, mark, len, 120, CASE obj WHEN 210 THEN 140 ELSE 220 END,
         round(len * 120 * CASE obj WHEN 210 THEN 140 ELSE 220 END * 2.5e-6)
    FROM lintel ORDER BY obj, ord;

-- Views: front view of forms; front (1), top (3) and left (5, the section) of
-- the building objects, by the view kinds of k720.
INSERT INTO g_view (s0, kind)
  SELECT v.s0, k.kind FROM g_var v JOIN (SELECT 1 AS kind UNION ALL SELECT 3 UNION ALL SELECT 5) k
   WHERE k.kind = 1 OR v.obj >= 200
   ORDER BY v.s0, k.kind;

-- ---- Sheet frames: the trimmed sheet (thin) and the frame 20 mm from the
-- left edge and 5 mm from the others (main line). Scope point 1, the
-- insertion point, is the sheet's lower-left corner; point 2 marks the
-- frame's lower-right corner, where the title block goes.
CREATE TEMP VIEW f AS SELECT w.o0, v.w, v.h FROM g_view w JOIN g_var v ON v.s0 = w.s0 WHERE v.obj BETWEEN 134 AND 138;
INSERT INTO g_sp SELECT o0, 1, 2, 0, 0 FROM f UNION ALL SELECT o0, 2, 1, w - 5, 5 FROM f;
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 1, 4, 25 FROM f UNION ALL SELECT o0, 2, 4, 50 FROM f;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT o0, 1, 1, 0, 0 FROM f UNION ALL SELECT o0, 1, 2, w, 0 FROM f UNION ALL SELECT o0, 1, 3, w, h FROM f
  UNION ALL SELECT o0, 1, 4, 0, h FROM f UNION ALL SELECT o0, 1, 5, 0, 0 FROM f
  UNION ALL SELECT o0, 2, 1, 20, 5 FROM f UNION ALL SELECT o0, 2, 2, w - 5, 5 FROM f
  UNION ALL SELECT o0, 2, 3, w - 5, h - 5 FROM f UNION ALL SELECT o0, 2, 4, 20, h - 5 FROM f
  UNION ALL SELECT o0, 2, 5, 20, 5 FROM f;

-- ---- Title blocks. Scope point 1 is the lower-right corner; the form lies
-- to its left. Lines: (x1, y1, x2, y2, main line); texts: (x, y, height,
-- text, characters reserved); a text of "XX" is a field the user fills in.
CREATE TEMP TABLE tb_line (obj INTEGER, x1 REAL, y1 REAL, x2 REAL, y2 REAL, main INTEGER);
CREATE TEMP TABLE tb_text (obj INTEGER, x REAL, y REAL, height REAL, text TEXT, reserve INTEGER);
-- Form 3, 185 × 55: the changes and signatures on the left (65 mm), the
-- designation, the object, the drawing's name, stage, sheet, sheets and the
-- organisation on the right.
INSERT INTO tb_line VALUES
  (140, -185, 0, 0, 0, 1), (140, 0, 0, 0, 55, 1), (140, 0, 55, -185, 55, 1), (140, -185, 55, -185, 0, 1),
  (140, -120, 0, -120, 55, 1), (140, -120, 40, 0, 40, 1), (140, -120, 25, 0, 25, 1),
  (140, -50, 0, -50, 25, 1), (140, -50, 15, 0, 15, 1), (140, -50, 20, 0, 20, 0),
  (140, -35, 15, -35, 25, 1), (140, -20, 15, -20, 25, 1),
  (140, -185, 30, -120, 30, 1), (140, -185, 25, -120, 25, 1),
  (140, -175, 25, -175, 55, 1), (140, -165, 0, -165, 55, 1), (140, -155, 25, -155, 55, 1),
  (140, -145, 0, -145, 55, 1), (140, -130, 0, -130, 55, 1),
  (140, -185, 5, -120, 5, 0), (140, -185, 10, -120, 10, 0), (140, -185, 15, -120, 15, 0),
  (140, -185, 20, -120, 20, 0), (140, -185, 35, -120, 35, 0), (140, -185, 40, -120, 40, 0),
  (140, -185, 45, -120, 45, 0), (140, -185, 50, -120, 50, 0);
INSERT INTO tb_text VALUES
  (140, -184, 26, 2.5, 'Изм.', 0), (140, -174, 26, 2.5, 'Кол.уч', 0), (140, -164, 26, 2.5, 'Лист', 0),
  (140, -154, 26, 2.5, '№ док.', 0), (140, -143, 26, 2.5, 'Подп.', 0), (140, -129, 26, 2.5, 'Дата', 0),
  (140, -184, 21, 2.5, 'Разраб.', 0), (140, -184, 16, 2.5, 'Пров.', 0), (140, -184, 6, 2.5, 'Н. контр.', 0),
  (140, -184, 1, 2.5, 'ГИП', 0),
  (140, -164, 21, 2.5, 'XX', 12), (140, -164, 16, 2.5, 'XX', 12), (140, -164, 6, 2.5, 'XX', 12),
  (140, -164, 1, 2.5, 'XX', 12),
  (140, -49, 21, 2.5, 'Стадия', 0), (140, -34, 21, 2.5, 'Лист', 0), (140, -19, 21, 2.5, 'Листов', 0),
  (140, -115, 45.5, 5, 'XX', 30), (140, -117, 31, 3.5, 'XX', 60), (140, -117, 11, 3.5, 'XX', 40),
  (140, -46, 16.5, 3.5, 'XX', 3), (140, -31, 16.5, 3.5, 'XX', 3), (140, -16, 16.5, 3.5, 'XX', 4),
  (140, -48, 6, 3.5, 'XX', 25);
-- Form 6, 185 × 15: the changes on the left, the designation and the sheet number.
INSERT INTO tb_line VALUES
  (141, -185, 0, 0, 0, 1), (141, 0, 0, 0, 15, 1), (141, 0, 15, -185, 15, 1), (141, -185, 15, -185, 0, 1),
  (141, -120, 0, -120, 15, 1), (141, -10, 0, -10, 15, 1), (141, -10, 8, 0, 8, 1),
  (141, -175, 0, -175, 15, 1), (141, -165, 0, -165, 15, 1), (141, -155, 0, -155, 15, 1),
  (141, -145, 0, -145, 15, 1), (141, -130, 0, -130, 15, 1),
  (141, -185, 5, -120, 5, 1), (141, -185, 10, -120, 10, 0);
INSERT INTO tb_text VALUES
  (141, -184, 1, 2.5, 'Изм.', 0), (141, -174, 1, 2.5, 'Кол.уч', 0), (141, -164, 1, 2.5, 'Лист', 0),
  (141, -154, 1, 2.5, '№ док.', 0), (141, -143, 1, 2.5, 'Подп.', 0), (141, -129, 1, 2.5, 'Дата', 0),
  (141, -9, 10, 2.5, 'Лист', 0), (141, -115, 5, 5, 'XX', 30), (141, -7, 2, 3.5, 'XX', 3);

CREATE TEMP VIEW tb AS SELECT w.o0, v.obj FROM g_view w JOIN g_var v ON v.s0 = w.s0 WHERE v.obj IN (140, 141);
INSERT INTO g_sp SELECT o0, 1, 2, 0, 0 FROM tb;
-- Point 2, the upper-left corner: the extent the preview fits.
INSERT INTO g_sp SELECT o0, 2, 1, -185, CASE obj WHEN 140 THEN 55 ELSE 15 END FROM tb;
CREATE TEMP TABLE tb_n AS SELECT rowid AS n, * FROM tb_line;
INSERT INTO g_item (geo, n, kind, weight) SELECT tb.o0, l.n, 3, CASE l.main WHEN 1 THEN 50 ELSE 18 END
  FROM tb JOIN tb_n l ON l.obj = tb.obj;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT tb.o0, l.n, 1, l.x1, l.y1 FROM tb JOIN tb_n l ON l.obj = tb.obj
  UNION ALL SELECT tb.o0, l.n, 2, l.x2, l.y2 FROM tb JOIN tb_n l ON l.obj = tb.obj;
CREATE TEMP TABLE tt_n AS SELECT 1000 + rowid AS n, * FROM tb_text;
INSERT INTO g_item (geo, n, kind, text, reserve, height)
  SELECT tb.o0, t.n, 7, t.text, t.reserve, t.height FROM tb JOIN tt_n t ON t.obj = tb.obj;
INSERT INTO g_pt (geo, n, idx, x, y) SELECT tb.o0, t.n, 1, t.x, t.y FROM tb JOIN tt_n t ON t.obj = tb.obj;

-- ---- Text documents: a header 15 mm high and rows of 8 mm, 185 mm wide;
-- scope point 1 is the upper-left corner. Every cell of a row is a field.
CREATE TEMP TABLE doc_col (obj INTEGER, n INTEGER, x REAL, width REAL, caption TEXT, reserve INTEGER);
INSERT INTO doc_col VALUES
  (150, 1, 0, 15, 'Лист', 3), (150, 2, 15, 140, 'Наименование', 60), (150, 3, 155, 30, 'Примечание', 12),
  (151, 1, 0, 15, 'Поз.', 3), (151, 2, 15, 60, 'Обозначение', 25), (151, 3, 75, 65, 'Наименование', 28),
  (151, 4, 140, 10, 'Кол.', 3), (151, 5, 150, 15, 'Масса ед., кг', 5), (151, 6, 165, 20, 'Примечание', 8);
CREATE TEMP VIEW d AS
  SELECT w.o0, v.obj, v.rows, -15 - 8 * v.rows AS bottom FROM g_view w JOIN g_var v ON v.s0 = w.s0 WHERE v.obj IN (150, 151);
INSERT INTO g_sp SELECT o0, 1, 2, 0, 0 FROM d;
INSERT INTO g_sp SELECT o0, 2, 1, 185, bottom FROM d;  -- the lower-right corner: the extent
-- Frame (1), header line (2), row lines (100 + row), column lines (200 + column).
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 1, 4, 50 FROM d UNION ALL SELECT o0, 2, 3, 50 FROM d;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT o0, 1, 1, 0, 0 FROM d UNION ALL SELECT o0, 1, 2, 185, 0 FROM d UNION ALL SELECT o0, 1, 3, 185, bottom FROM d
  UNION ALL SELECT o0, 1, 4, 0, bottom FROM d UNION ALL SELECT o0, 1, 5, 0, 0 FROM d
  UNION ALL SELECT o0, 2, 1, 0, -15 FROM d UNION ALL SELECT o0, 2, 2, 185, -15 FROM d;
WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 19)
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 100 + k, 3, 18 FROM d JOIN r ON k < rows;
WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 19)
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT o0, 100 + k, 1, 0, -15 - 8 * k FROM d JOIN r ON k < rows
  UNION ALL SELECT o0, 100 + k, 2, 185, -15 - 8 * k FROM d JOIN r ON k < rows;
INSERT INTO g_item (geo, n, kind, weight)
  SELECT d.o0, 200 + c.n, 3, 50 FROM d JOIN doc_col c ON c.obj = d.obj WHERE c.n > 1;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT d.o0, 200 + c.n, 1, c.x, 0 FROM d JOIN doc_col c ON c.obj = d.obj WHERE c.n > 1
  UNION ALL SELECT d.o0, 200 + c.n, 2, c.x, d.bottom FROM d JOIN doc_col c ON c.obj = d.obj WHERE c.n > 1;
-- Captions (300 + column) and the fields of each row (1000 + 10 × row + column).
INSERT INTO g_item (geo, n, kind, text, height)
  SELECT d.o0, 300 + c.n, 7, c.caption, 2.5 FROM d JOIN doc_col c ON c.obj = d.obj;
INSERT INTO g_pt (geo, n, idx, x, y) SELECT d.o0, 300 + c.n, 1, c.x + 1, -9 FROM d JOIN doc_col c ON c.obj = d.obj;
WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 20)
INSERT INTO g_item (geo, n, kind, text, reserve, height)
  SELECT d.o0, 1000 + 10 * k + c.n, 7, 'XX', c.reserve, 2.5 FROM d JOIN doc_col c ON c.obj = d.obj JOIN r ON k <= d.rows;
WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < 20)
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT d.o0, 1000 + 10 * k + c.n, 1, c.x + 1, -15 - 8 * k + 2.5 FROM d JOIN doc_col c ON c.obj = d.obj JOIN r ON k <= d.rows;

-- ---- Rolled sections. Front view (1) and top view (3) show a length along
-- x: scope point 1 (insertion) at its start, scope point 7 (direction) at its
-- end, and the nodes of the end placed from point 7, so the length follows
-- point 7. The left view (5) is the section, its bottom middle (I-beam) or
-- the back's bottom corner (channel) on scope point 1. Every view frames its
-- axes with points 2 and 6 (the ends of the horizontal one) and 8 and 4 (of
-- the vertical one), which the centre lines run through; 4, 8 and 9 stand at
-- half the length, as a length typed in the object's properties moves them.
CREATE TEMP VIEW sec AS
  SELECT w.o0, w.kind, v.obj, v.h, v.b, v.s, v.t, v.len FROM g_view w JOIN g_var v ON v.s0 = w.s0 WHERE v.obj IN (200, 201);
INSERT INTO g_sp SELECT o0, 1, 2, 0, 0 FROM sec;
CREATE TEMP VIEW sec_axes AS
  SELECT o0, kind, CASE kind WHEN 5 THEN CASE obj WHEN 200 THEN -b / 2 ELSE 0 END ELSE 0 END AS x0,
         CASE kind WHEN 5 THEN CASE obj WHEN 200 THEN b / 2 ELSE b END ELSE len END AS x1,
         CASE WHEN kind = 3 AND obj = 200 THEN -b / 2 ELSE 0 END AS y0,
         CASE kind WHEN 3 THEN CASE obj WHEN 200 THEN b / 2 ELSE b END ELSE h END AS y1
    FROM sec;
INSERT INTO g_sp SELECT o0, 2, 1, x0, (y0 + y1) / 2 FROM sec_axes
  UNION ALL SELECT o0, 4, 1, (x0 + x1) / 2, y1 FROM sec_axes
  UNION ALL SELECT o0, 6, 1, x1, (y0 + y1) / 2 FROM sec_axes
  UNION ALL SELECT o0, 7, CASE kind WHEN 5 THEN 1 ELSE 4 END, x1, 0 FROM sec_axes
  UNION ALL SELECT o0, 8, 1, (x0 + x1) / 2, y0 FROM sec_axes
  UNION ALL SELECT o0, 9, 1, (x0 + x1) / 2, (y0 + y1) / 2 FROM sec_axes WHERE kind IN (1, 3);
-- Front view: outline (1), flange edges (2, 3).
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, n, 4, 50 FROM sec, (SELECT 1 AS n) WHERE kind = 1
  UNION ALL SELECT o0, n, 3, 50 FROM sec, (SELECT 2 AS n UNION ALL SELECT 3) WHERE kind = 1;
INSERT INTO g_pt (geo, n, idx, sp, x, y)
  SELECT o0, 1, 1, 1, 0, 0 FROM sec WHERE kind = 1 UNION ALL SELECT o0, 1, 2, 2, 0, 0 FROM sec WHERE kind = 1
  UNION ALL SELECT o0, 1, 3, 2, 0, h FROM sec WHERE kind = 1 UNION ALL SELECT o0, 1, 4, 1, 0, h FROM sec WHERE kind = 1
  UNION ALL SELECT o0, 1, 5, 1, 0, 0 FROM sec WHERE kind = 1
  UNION ALL SELECT o0, 2, 1, 1, 0, t FROM sec WHERE kind = 1 UNION ALL SELECT o0, 2, 2, 2, 0, t FROM sec WHERE kind = 1
  UNION ALL SELECT o0, 3, 1, 1, 0, h - t FROM sec WHERE kind = 1 UNION ALL SELECT o0, 3, 2, 2, 0, h - t FROM sec WHERE kind = 1;
-- Top view: outline (1) across the flange, the web's faces hidden (2, 3).
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 1, 4, 50 FROM sec WHERE kind = 3;
INSERT INTO g_item (geo, n, kind, weight, ltype) SELECT o0, n, 3, 25, 'DASHED' FROM sec, (SELECT 2 AS n UNION ALL SELECT 3) WHERE kind = 3;
CREATE TEMP VIEW top AS
  SELECT o0, CASE obj WHEN 200 THEN -b / 2 ELSE 0 END AS y0, CASE obj WHEN 200 THEN b / 2 ELSE b END AS y1,
         CASE obj WHEN 200 THEN -s / 2 ELSE 0 END AS w0, CASE obj WHEN 200 THEN s / 2 ELSE s END AS w1
    FROM sec WHERE kind = 3;
INSERT INTO g_pt (geo, n, idx, sp, x, y)
  SELECT o0, 1, 1, 1, 0, y0 FROM top UNION ALL SELECT o0, 1, 2, 2, 0, y0 FROM top
  UNION ALL SELECT o0, 1, 3, 2, 0, y1 FROM top UNION ALL SELECT o0, 1, 4, 1, 0, y1 FROM top
  UNION ALL SELECT o0, 1, 5, 1, 0, y0 FROM top
  UNION ALL SELECT o0, 2, 1, 1, 0, w0 FROM top UNION ALL SELECT o0, 2, 2, 2, 0, w0 FROM top
  UNION ALL SELECT o0, 3, 1, 1, 0, w1 FROM top UNION ALL SELECT o0, 3, 2, 2, 0, w1 FROM top;
-- The nodes of the end follow the direction point.
UPDATE g_pt SET sp = 7 WHERE sp = 2 AND geo IN (SELECT o0 FROM sec WHERE kind IN (1, 3));
-- Section: the profile as one closed polyline, each corner a sum of the
-- section's sizes: x = kb·b + ks·s, y = kh·h + kt·t.
CREATE TEMP TABLE profile (obj INTEGER, idx INTEGER, kb REAL, ks REAL, kh REAL, kt REAL);
INSERT INTO profile VALUES
  (200, 1, -0.5, 0, 0, 0), (200, 2, 0.5, 0, 0, 0), (200, 3, 0.5, 0, 0, 1), (200, 4, 0, 0.5, 0, 1),
  (200, 5, 0, 0.5, 1, -1), (200, 6, 0.5, 0, 1, -1), (200, 7, 0.5, 0, 1, 0), (200, 8, -0.5, 0, 1, 0),
  (200, 9, -0.5, 0, 1, -1), (200, 10, 0, -0.5, 1, -1), (200, 11, 0, -0.5, 0, 1), (200, 12, -0.5, 0, 0, 1),
  (200, 13, -0.5, 0, 0, 0),
  (201, 1, 0, 0, 0, 0), (201, 2, 1, 0, 0, 0), (201, 3, 1, 0, 0, 1), (201, 4, 0, 1, 0, 1),
  (201, 5, 0, 1, 1, -1), (201, 6, 1, 0, 1, -1), (201, 7, 1, 0, 1, 0), (201, 8, 0, 0, 1, 0),
  (201, 9, 0, 0, 0, 0);
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 1, 4, 50 FROM sec WHERE kind = 5;
-- The I-beam section's upper-left corner as point 3.
INSERT INTO g_sp SELECT o0, 3, 1, -b / 2, h FROM sec WHERE kind = 5 AND obj = 200;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT sec.o0, 1, p.idx, p.kb * sec.b + p.ks * sec.s, p.kh * sec.h + p.kt * sec.t
    FROM sec JOIN profile p ON p.obj = sec.obj WHERE sec.kind = 5;

-- ---- Lintels: front view (length × height), top view (length × width) and
-- section (width × height), each a closed outline from scope point 1, its
-- axes framed by points 2 and 6, 8 and 4 as the sections' are.
CREATE TEMP VIEW lin AS
  SELECT w.o0, w.kind, CASE w.kind WHEN 5 THEN v.b ELSE v.len END AS dx, CASE w.kind WHEN 3 THEN v.b ELSE v.h END AS dy
    FROM g_view w JOIN g_var v ON v.s0 = w.s0 WHERE v.obj IN (210, 211);
INSERT INTO g_sp SELECT o0, 1, 2, 0, 0 FROM lin;
INSERT INTO g_sp SELECT o0, 2, 1, 0, dy / 2 FROM lin UNION ALL SELECT o0, 4, 1, dx / 2, dy FROM lin
  UNION ALL SELECT o0, 6, 1, dx, dy / 2 FROM lin UNION ALL SELECT o0, 7, 1, dx, 0 FROM lin
  UNION ALL SELECT o0, 8, 1, dx / 2, 0 FROM lin;
INSERT INTO g_item (geo, n, kind, weight) SELECT o0, 1, 4, 50 FROM lin;
INSERT INTO g_pt (geo, n, idx, x, y)
  SELECT o0, 1, 1, 0, 0 FROM lin UNION ALL SELECT o0, 1, 2, dx, 0 FROM lin UNION ALL SELECT o0, 1, 3, dx, dy FROM lin
  UNION ALL SELECT o0, 1, 4, 0, dy FROM lin UNION ALL SELECT o0, 1, 5, 0, 0 FROM lin;

-- ---- Parameters: names per object, text values per size, and the length
-- of the linear views of the rolled sections as a numeric value of the view
-- (codes: 7, the scope point whose offset it is, and 0, its x).
INSERT INTO g_par (obj, n, name, col) SELECT id, 1, 'Формат', 'name' FROM g_obj WHERE grp = 239
  UNION ALL SELECT id, 2, 'Ширина листа, мм', 'w' FROM g_obj WHERE grp = 239
  UNION ALL SELECT id, 3, 'Высота листа, мм', 'h' FROM g_obj WHERE grp = 239
  UNION ALL SELECT id, 1, 'Число строк', 'rows' FROM g_obj WHERE grp = 241;
INSERT INTO g_par (obj, n, name, col, numeric) SELECT id, p.n, p.name, p.col, p.numeric FROM g_obj, (
    SELECT 1 AS n, 'Номер профиля' AS name, 'mark' AS col, 0 AS numeric
    UNION ALL SELECT 2, 'Высота h, мм', 'h', 0 UNION ALL SELECT 3, 'Ширина полки b, мм', 'b', 0
    UNION ALL SELECT 4, 'Толщина стенки s, мм', 's', 0 UNION ALL SELECT 5, 'Толщина полки t, мм', 't', 0
    UNION ALL SELECT 6, 'Масса 1 м, кг', 'mass', 0 UNION ALL SELECT 7, 'Длина L, мм', 'len', 1) p
  WHERE id IN (200, 201);
INSERT INTO g_par (obj, n, name, col) SELECT id, p.n, p.name, p.col FROM g_obj, (
    SELECT 1 AS n, 'Марка' AS name, 'mark' AS col UNION ALL SELECT 2, 'Длина L, мм', 'len'
    UNION ALL SELECT 3, 'Ширина b, мм', 'b' UNION ALL SELECT 4, 'Высота h, мм', 'h'
    UNION ALL SELECT 5, 'Масса, кг', 'mass') p
  WHERE id IN (210, 211);

CREATE TEMP TABLE g_par_k AS SELECT row_number() OVER (ORDER BY obj, n) AS p0, * FROM g_par;
INSERT INTO a196 (p0, p1) SELECT p0, obj FROM g_par_k ORDER BY p0;
INSERT INTO a622 (p0, p12) SELECT p0, name FROM g_par_k ORDER BY p0;
INSERT INTO a296t (r0, r1, p22)
  SELECT v.s0, p.p0, CASE p.col WHEN 'name' THEN v.name WHEN 'mark' THEN v.mark WHEN 'rows' THEN v.rows
                     WHEN 'w' THEN printf('%g', v.w) WHEN 'h' THEN printf('%g', v.h) WHEN 'b' THEN printf('%g', v.b)
                     WHEN 's' THEN printf('%g', v.s) WHEN 't' THEN printf('%g', v.t)
                     WHEN 'len' THEN printf('%g', v.len) WHEN 'mass' THEN printf('%g', v.mass) END
    FROM g_par_k p JOIN g_var v ON v.obj = p.obj WHERE p.numeric = 0 ORDER BY v.s0, p.p0;
INSERT INTO a296d (r0, r1, p22, p12, p34)
  SELECT w.o0, p.p0, v.len, 7, 0
    FROM g_par_k p JOIN g_var v ON v.obj = p.obj JOIN g_view w ON w.s0 = v.s0 AND w.kind IN (1, 3)
   WHERE p.numeric = 1 ORDER BY w.o0;

-- ---- Numbering into the catalog tables

INSERT INTO a192 (s0, a0, a01, a1) SELECT s0, obj, ord, name FROM g_var ORDER BY s0;
INSERT INTO a5720 (o0, s0, kg0) SELECT o0, s0, kind FROM g_view ORDER BY o0;

CREATE TEMP TABLE g_sp_k AS SELECT row_number() OVER (ORDER BY geo, ord) AS sp0, * FROM g_sp;
INSERT INTO a1916 (sp0, sp01, ki0, sp1, sp2, sp3, spx, spxo)
  SELECT sp0, geo, kind, x, y, 0, ord, CASE ord WHEN 1 THEN 0 ELSE 1 END FROM g_sp_k ORDER BY sp0;

CREATE TEMP TABLE g_item_k AS SELECT row_number() OVER (ORDER BY geo, n) AS it0, * FROM g_item;
INSERT INTO a0920 (it0, it01, kt0, itx, itc, itl, itw)
  SELECT it0, geo, kind, 0, 256, ltype, weight FROM g_item_k ORDER BY it0;
INSERT INTO a0920e (it0, ite, itz)
  SELECT it0, CASE WHEN instr(text, 'XX') > 0 THEN '' ELSE text END,
         CASE WHEN instr(text, 'XX') > 0 THEN reserve ELSE length(text) END
    FROM g_item_k WHERE kind = 7 ORDER BY it0;
INSERT INTO a0922e (it0, ts, th, tob, tr, twf, vmd, hmd)
  SELECT it0, 'GOST A', height, 0, 0, 1, 0, 0 FROM g_item_k WHERE kind = 7 ORDER BY it0;

CREATE TEMP TABLE g_pt_k AS SELECT row_number() OVER (ORDER BY geo, n, idx) AS pp0, * FROM g_pt;
INSERT INTO a0716 (pp0, pp01, sp0, pp1, pp2, pp3, spd, spxo)
  SELECT p.pp0, p.geo, s.sp0, p.x, p.y, 0, 0, p.sp
    FROM g_pt_k p JOIN g_sp_k s ON s.geo = p.geo AND s.ord = p.sp ORDER BY p.pp0;
INSERT INTO a2907 (r0, r1, r3)
  SELECT i.it0, p.pp0, p.idx FROM g_pt_k p JOIN g_item_k i ON i.geo = p.geo AND i.n = p.n ORDER BY i.it0, p.idx;

DROP VIEW f; DROP VIEW tb; DROP VIEW d; DROP VIEW sec_axes; DROP VIEW sec; DROP VIEW top; DROP VIEW lin;
DROP TABLE g_obj; DROP TABLE g_var; DROP TABLE g_view; DROP TABLE g_sp; DROP TABLE g_item; DROP TABLE g_pt;
DROP TABLE g_par; DROP TABLE g_par_k; DROP TABLE g_sp_k; DROP TABLE g_item_k; DROP TABLE g_pt_k;
DROP TABLE tb_line; DROP TABLE tb_text; DROP TABLE tb_n; DROP TABLE tt_n; DROP TABLE doc_col; DROP TABLE profile;
