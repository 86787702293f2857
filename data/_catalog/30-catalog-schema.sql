-- The catalog tables of a catalog database (gbases.db, arm.db, user.db), read
-- and written by the catalog database library. See data/README.md.
--
-- Keys are plain INTEGER columns with a UNIQUE index, never INTEGER PRIMARY
-- KEY: the library chooses every key itself (the largest key plus one), and a
-- key that SQLite filled in on its own would hide a writer that forgot one.
-- Text columns are COLLATE NOCASE (the data layer folds Latin and Cyrillic
-- there) and no text column is indexed.

-- ---- Commands

-- One row per catalog command: its names, the registry value of the module
-- that runs it, the module's export, the object it concerns and how the
-- catalog module calls the export (the type code).
CREATE TABLE c000 (
  c0 INTEGER NOT NULL,          -- key
  c1 TEXT COLLATE NOCASE,       -- command name
  c2 TEXT COLLATE NOCASE,       -- second command name
  c3 TEXT COLLATE NOCASE,       -- module key (registry value name)
  c4 INTEGER NOT NULL DEFAULT 0, -- catalog object id
  c5 TEXT COLLATE NOCASE,       -- export of the module, or the text of a host command
  c6 TEXT COLLATE NOCASE,       -- description
  c7 SMALLINT NOT NULL DEFAULT 0 -- type code
);
CREATE UNIQUE INDEX c000_key ON c000 (c0);
CREATE INDEX c000_object ON c000 (c4);

-- ---- Keys given

-- The largest key ever given to a row of a table whose key names the row
-- for ever: objects (210, a210.a0), groups (718, a718.ia), sizes (192,
-- a192.s0), views (5720, a5720.o0), their scope points (1916, a1916.sp0),
-- nodes (716, a0716.pp0) and items (920, a0920.it0), parameters (196,
-- a196.p0) and layers (212, k212.kt0). A row deleted keeps its key from
-- every later row, as SQLite's AUTOINCREMENT does, so a key another run
-- still shows never names another row. A new key goes above this and above
-- every key the table holds.
CREATE TABLE a000 (
  kt INTEGER NOT NULL,  -- the table, by its number
  kl INTEGER NOT NULL   -- the largest key it ever gave
);
CREATE UNIQUE INDEX a000_key ON a000 (kt);

-- ---- Groups, objects and favourites (coded family)

CREATE TABLE a210 (
  a0 INTEGER NOT NULL,     -- object id
  a1 TEXT COLLATE NOCASE,  -- name
  a2 TEXT COLLATE NOCASE,  -- designation
  a3 TEXT COLLATE NOCASE,  -- description
  a4 TEXT COLLATE NOCASE   -- page of the object in the help file
);
CREATE UNIQUE INDEX a210_key ON a210 (a0);

-- Membership of objects in groups; b0 = 1000000 marks a favourite.
CREATE TABLE a220 (
  a0 INTEGER NOT NULL,  -- object (a210.a0)
  b0 INTEGER NOT NULL   -- group (a718.ia) or 1000000
);
CREATE INDEX a220_group ON a220 (b0);
CREATE INDEX a220_object ON a220 (a0);
-- An object is a favourite once.
CREATE UNIQUE INDEX a220_favourite ON a220 (a0) WHERE b0 = 1000000;

-- The group tree; ip 0 is the top level. Keys stay below 1000000.
CREATE TABLE a718 (
  ia INTEGER NOT NULL,              -- group id
  ip INTEGER NOT NULL DEFAULT 0,    -- parent group
  a1 TEXT COLLATE NOCASE            -- name
);
CREATE UNIQUE INDEX a718_key ON a718 (ia);
CREATE INDEX a718_parent ON a718 (ip);

-- The substring index of the object search: every trigram of a1 and a2,
-- folded the way SQLite folds Unicode letters. The search takes its
-- candidates here and checks each with the same LIKE as the scan, so both
-- give the same rows. The triggers keep it in step with a210 for every writer.
CREATE VIRTUAL TABLE a210_search USING fts5(a1, a2, content='a210', content_rowid='a0', tokenize='trigram');
CREATE TRIGGER a210_search_insert AFTER INSERT ON a210 BEGIN
  INSERT INTO a210_search (rowid, a1, a2) VALUES (new.a0, new.a1, new.a2);
END;
CREATE TRIGGER a210_search_delete AFTER DELETE ON a210 BEGIN
  INSERT INTO a210_search (a210_search, rowid, a1, a2) VALUES ('delete', old.a0, old.a1, old.a2);
END;
CREATE TRIGGER a210_search_update AFTER UPDATE ON a210 BEGIN
  INSERT INTO a210_search (a210_search, rowid, a1, a2) VALUES ('delete', old.a0, old.a1, old.a2);
  INSERT INTO a210_search (rowid, a1, a2) VALUES (new.a0, new.a1, new.a2);
END;

-- The index of the searches shorter than three characters, which trigrams
-- cannot answer. An object's terms are its name and its designation each
-- written with char(1) around every character: "|д|в|у|" (| standing for
-- char(1)). Their trigrams are then "|д|" for every character and "д|в" for
-- every pair of neighbours, so a search for "в" asks the index for "|в|" and
-- a search for "дв" for "д|в". The trigram tokenizer folds case (at least as
-- widely as LIKE does), and LIKE checks every candidate, as for a210_search.
-- Only SQLite's own functions are used, so any program that writes a210
-- keeps the index whole. a210_position numbers the characters; a text longer
-- than it counts carries char(2, 2, 2), which every short search also asks
-- for, so such an object is always a candidate.
CREATE TABLE a210_position (n INTEGER NOT NULL);
CREATE UNIQUE INDEX a210_position_key ON a210_position (n);
WITH RECURSIVE p(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM p WHERE n < 1000)
INSERT INTO a210_position (n) SELECT n FROM p;
CREATE VIEW a210_short_terms (a0, terms) AS SELECT a0,
  char(1) || coalesce((SELECT group_concat(substr(a1, n, 1), char(1)) FROM a210_position WHERE n <= length(a1)), '')
  || char(1, 10, 1) || coalesce((SELECT group_concat(substr(a2, n, 1), char(1)) FROM a210_position WHERE n <= length(a2)), '')
  || char(1) || CASE WHEN length(a1) > 1000 OR length(a2) > 1000 THEN char(2, 2, 2) ELSE '' END
  FROM a210;
CREATE VIRTUAL TABLE a210_short USING fts5(terms, content='', detail='none', columnsize=0, tokenize='trigram');
CREATE TRIGGER a210_short_insert AFTER INSERT ON a210 BEGIN
  INSERT INTO a210_short (rowid, terms) SELECT a0, terms FROM a210_short_terms WHERE a0 = new.a0;
END;
CREATE TRIGGER a210_short_delete BEFORE DELETE ON a210 BEGIN
  INSERT INTO a210_short (a210_short, rowid, terms) SELECT 'delete', a0, terms FROM a210_short_terms WHERE a0 = old.a0;
END;
CREATE TRIGGER a210_short_update_old BEFORE UPDATE ON a210 BEGIN
  INSERT INTO a210_short (a210_short, rowid, terms) SELECT 'delete', a0, terms FROM a210_short_terms WHERE a0 = old.a0;
END;
CREATE TRIGGER a210_short_update_new AFTER UPDATE ON a210 BEGIN
  INSERT INTO a210_short (rowid, terms) SELECT a0, terms FROM a210_short_terms WHERE a0 = new.a0;
END;

-- ---- Geometry (coded family)

-- Geometry variants (sizes) of an object.
CREATE TABLE a192 (
  s0  INTEGER NOT NULL,   -- variant id
  a0  INTEGER NOT NULL,   -- object (a210.a0)
  a01 INTEGER NOT NULL,   -- order within the object
  a1  TEXT COLLATE NOCASE -- name
);
CREATE UNIQUE INDEX a192_key ON a192 (s0);
CREATE INDEX a192_object ON a192 (a0);

-- View assignments: one per (variant, view kind); o0 is the geometry id.
CREATE TABLE a5720 (
  o0  INTEGER NOT NULL,  -- geometry id
  s0  INTEGER NOT NULL,  -- variant (a192.s0)
  kg0 SMALLINT NOT NULL  -- view kind (k720.kg0), 1 to 6
);
CREATE UNIQUE INDEX a5720_key ON a5720 (o0);
CREATE INDEX a5720_variant ON a5720 (s0);

CREATE TABLE k720 (kg0 SMALLINT NOT NULL, kg1 TEXT COLLATE NOCASE);  -- view kinds
CREATE UNIQUE INDEX k720_key ON k720 (kg0);

-- Scope points: the input points of one view.
CREATE TABLE a1916 (
  sp0  INTEGER NOT NULL,            -- key
  sp01 INTEGER NOT NULL,            -- geometry (a5720.o0)
  ki0  SMALLINT NOT NULL DEFAULT 0, -- input kind (k199.ki0)
  sp1  DOUBLE NOT NULL DEFAULT 0,   -- x
  sp2  DOUBLE NOT NULL DEFAULT 0,   -- y
  sp3  DOUBLE NOT NULL DEFAULT 0,   -- z
  spa  SMALLINT NOT NULL DEFAULT 0, -- arr
  spd  SMALLINT NOT NULL DEFAULT 0, -- direction
  spl  INTEGER NOT NULL DEFAULT 0,  -- alt
  sps  INTEGER NOT NULL DEFAULT 0,  -- subs-to
  spo  SMALLINT NOT NULL DEFAULT 0, -- written 0
  spx  INTEGER NOT NULL DEFAULT 0,  -- order key within the view
  spxo SMALLINT NOT NULL DEFAULT 0  -- link: order key of another scope point
);
CREATE UNIQUE INDEX a1916_key ON a1916 (sp0);
CREATE INDEX a1916_geometry ON a1916 (sp01);

CREATE TABLE k199 (ki0 SMALLINT NOT NULL, ki1 TEXT COLLATE NOCASE);  -- input kinds
CREATE UNIQUE INDEX k199_key ON k199 (ki0);

-- Calculation nodes: points placed by offsets from a scope point.
CREATE TABLE a0716 (
  pp0  INTEGER NOT NULL,            -- key
  pp01 INTEGER NOT NULL,            -- geometry (a5720.o0)
  sp0  INTEGER NOT NULL DEFAULT 0,  -- scope point (a1916.sp0)
  pp1  DOUBLE NOT NULL DEFAULT 0,   -- x offset
  pp2  DOUBLE NOT NULL DEFAULT 0,   -- y offset
  pp3  DOUBLE NOT NULL DEFAULT 0,   -- z offset
  spd  SMALLINT NOT NULL DEFAULT 0, -- direction
  spxo SMALLINT NOT NULL DEFAULT 0  -- link: order key of the scope point
);
CREATE UNIQUE INDEX a0716_key ON a0716 (pp0);
CREATE INDEX a0716_geometry ON a0716 (pp01);

-- Items: the drawing commands of a view.
CREATE TABLE a0920 (
  it0  INTEGER NOT NULL,             -- key
  it01 INTEGER NOT NULL,             -- geometry (a5720.o0)
  kt0  SMALLINT NOT NULL DEFAULT 0,  -- item kind (k920.kt0)
  itx  SMALLINT NOT NULL DEFAULT 0,  -- flag
  itc  INTEGER NOT NULL DEFAULT 256, -- colour index (256 by layer)
  itl  TEXT COLLATE NOCASE DEFAULT 'default', -- line type
  itw  INTEGER NOT NULL DEFAULT -1   -- line weight in 1/100 mm (-1 by layer, -2 by block, -3 default)
);
CREATE UNIQUE INDEX a0920_key ON a0920 (it0);
CREATE INDEX a0920_geometry ON a0920 (it01);

CREATE TABLE k920 (kt0 SMALLINT NOT NULL, kt1 TEXT COLLATE NOCASE);  -- item kinds
CREATE UNIQUE INDEX k920_key ON k920 (kt0);

-- The text of a text item (at most one row per item).
CREATE TABLE a0920e (
  it0 INTEGER NOT NULL,            -- item (a0920.it0)
  ite TEXT COLLATE NOCASE,         -- text; empty for a placeholder
  itz SMALLINT NOT NULL DEFAULT 0  -- characters reserved
);
CREATE INDEX a0920e_item ON a0920e (it0);

-- The text style of a text item.
CREATE TABLE a0922e (
  it0 INTEGER NOT NULL,              -- item (a0920.it0)
  ts  TEXT COLLATE NOCASE DEFAULT 'GOST A',
  th  DOUBLE NOT NULL DEFAULT 2.5,   -- height
  tob DOUBLE NOT NULL DEFAULT 0,     -- oblique angle
  tr  DOUBLE NOT NULL DEFAULT 0,     -- rotation
  twf DOUBLE NOT NULL DEFAULT 1,     -- width factor
  vmd SMALLINT NOT NULL DEFAULT 0,   -- vertical mode
  hmd SMALLINT NOT NULL DEFAULT 0    -- horizontal mode
);
CREATE INDEX a0922e_item ON a0922e (it0);

-- Points of an item: r3-th point of item r0 is node r1.
CREATE TABLE a2907 (
  r0 INTEGER NOT NULL,  -- item (a0920.it0)
  r1 INTEGER NOT NULL,  -- node (a0716.pp0)
  r3 INTEGER NOT NULL   -- index of the point within the item, from 1
);
CREATE INDEX a2907_item ON a2907 (r0);

-- ---- Parameters and sizes (coded family)

CREATE TABLE a196 (
  p0 INTEGER NOT NULL,  -- parameter id
  p1 INTEGER NOT NULL   -- object (a210.a0)
);
CREATE UNIQUE INDEX a196_key ON a196 (p0);
CREATE INDEX a196_object ON a196 (p1);

CREATE TABLE a622 (
  p0  INTEGER NOT NULL,    -- parameter (a196.p0)
  p12 TEXT COLLATE NOCASE  -- name
);
CREATE INDEX a622_parameter ON a622 (p0);

-- Text values: one per (size row, parameter); the size row is a variant (a192.s0).
CREATE TABLE a296t (
  r0  INTEGER NOT NULL,    -- size row
  r1  INTEGER NOT NULL,    -- parameter (a196.p0)
  p22 TEXT COLLATE NOCASE  -- value
);
CREATE INDEX a296t_row ON a296t (r0, r1);

-- Numeric values of a view (r0 is a geometry id, a5720.o0), with the two
-- codes that mark their grid rows.
CREATE TABLE a296d (
  r0  INTEGER NOT NULL,            -- view
  r1  INTEGER NOT NULL,            -- parameter (a196.p0)
  p22 DOUBLE NOT NULL DEFAULT 0,   -- value
  p12 SMALLINT NOT NULL DEFAULT 0, -- first code
  p34 SMALLINT NOT NULL DEFAULT 0  -- second code
);
CREATE INDEX a296d_row ON a296d (r0, r1);

-- ---- Layers (coded family)

CREATE TABLE k212 (
  kt0 INTEGER NOT NULL,    -- layer id
  kt1 TEXT COLLATE NOCASE  -- layer name
);
CREATE UNIQUE INDEX k212_key ON k212 (kt0);

CREATE TABLE a222 (
  r0 INTEGER NOT NULL,  -- object (a210.a0)
  r1 INTEGER NOT NULL   -- layer (k212.kt0)
);
CREATE INDEX a222_object ON a222 (r0);
CREATE INDEX a222_layer ON a222 (r1);

-- ---- Documents

-- One row per cell of a table document.
CREATE TABLE e2003 (
  c0  INTEGER NOT NULL,           -- cell row key
  c1  DOUBLE NOT NULL DEFAULT 0,  -- x
  c2  DOUBLE NOT NULL DEFAULT 0,  -- y
  c3  DOUBLE NOT NULL DEFAULT 0,  -- width
  c4  DOUBLE NOT NULL DEFAULT 0,  -- height
  c5  SMALLINT NOT NULL DEFAULT 0, -- second number of the cell properties
  c6  SMALLINT NOT NULL DEFAULT 0, -- third number of the cell properties
  c7  YESNO NOT NULL DEFAULT 0,   -- first flag (-1 yes)
  c8  SMALLINT NOT NULL DEFAULT 0, -- cell id
  c9  INTEGER NOT NULL DEFAULT 0, -- column, from 1
  c10 INTEGER NOT NULL DEFAULT 0, -- row, from 1
  s0  INTEGER NOT NULL            -- document
);
CREATE UNIQUE INDEX e2003_key ON e2003 (c0);
CREATE INDEX e2003_document ON e2003 (s0);

CREATE TABLE e0320 (
  c0 INTEGER NOT NULL,    -- cell row key (e2003.c0)
  c1 TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX e0320_key ON e0320 (c0);

-- ---- Groups, objects, geometry, parameters and layers (named family)

CREATE TABLE defObj (
  dobID         INTEGER NOT NULL,
  dobName       TEXT COLLATE NOCASE,
  dobSpecId     TEXT COLLATE NOCASE,
  dobDesc       TEXT COLLATE NOCASE,
  dobReferTable TEXT COLLATE NOCASE DEFAULT 'null', -- the object's value table, 'null' for none
  dobExtId      INTEGER
);
CREATE UNIQUE INDEX defObj_key ON defObj (dobID);

CREATE TABLE refGrpObj (ttID INTEGER NOT NULL, objID INTEGER NOT NULL);
CREATE INDEX refGrpObj_group ON refGrpObj (ttID);

CREATE TABLE ttGroup (ID INTEGER NOT NULL, ttGroupHead TEXT COLLATE NOCASE, ttPID INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX ttGroup_key ON ttGroup (ID);

CREATE TABLE defMetaGroup (ID INTEGER NOT NULL, GrpName TEXT COLLATE NOCASE, GrpDesc TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX defMetaGroup_key ON defMetaGroup (ID);

CREATE TABLE defObjGeo (
  objID    INTEGER NOT NULL,
  gitGITOR INTEGER NOT NULL,            -- variant order
  gitID    INTEGER NOT NULL,            -- geometry id
  gitView  SMALLINT NOT NULL DEFAULT 0, -- view kind (gitViewType)
  gitTyp   INTEGER NOT NULL DEFAULT 2,
  gitSubC  SMALLINT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX defObjGeo_key ON defObjGeo (gitID);
CREATE INDEX defObjGeo_object ON defObjGeo (objID);

CREATE TABLE gitViewType (gviewID SMALLINT NOT NULL, gviewName TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX gitViewType_key ON gitViewType (gviewID);

CREATE TABLE gitScPoints (
  gscID     INTEGER NOT NULL,
  gscGIT    INTEGER NOT NULL,            -- geometry (defObjGeo.gitID)
  gscATTRIN SMALLINT NOT NULL DEFAULT 0, -- input kind (gitAttrin)
  gscLink   SMALLINT NOT NULL DEFAULT 0,
  gscOrd    INTEGER NOT NULL DEFAULT 0,
  gscArr    SMALLINT NOT NULL DEFAULT 0,
  gscAlt    INTEGER NOT NULL DEFAULT 0,
  gscSubsTo INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX gitScPoints_key ON gitScPoints (gscID);
CREATE INDEX gitScPoints_geometry ON gitScPoints (gscGIT);

CREATE TABLE gitAttrin (atrinId SMALLINT NOT NULL, attrinName TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX gitAttrin_key ON gitAttrin (atrinId);

CREATE TABLE gitCalcScope (
  gcsId   INTEGER NOT NULL,
  gcsNode INTEGER NOT NULL,            -- scope point (gitScPoints.gscID)
  gcsOrd  INTEGER NOT NULL DEFAULT 1,
  gcsDHt  TEXT COLLATE NOCASE,         -- extents: numbers or expressions
  gcsDWd  TEXT COLLATE NOCASE,
  gcsDTh  TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX gitCalcScope_key ON gitCalcScope (gcsId);

CREATE TABLE gitCalcNodes (
  gcnId     INTEGER NOT NULL,
  gcnGID    INTEGER NOT NULL,            -- geometry (defObjGeo.gitID)
  gcnOrd    INTEGER NOT NULL DEFAULT 0,
  gcnScope  INTEGER NOT NULL DEFAULT 0,  -- scope point (gitScPoints.gscID)
  gcnDaX    TEXT COLLATE NOCASE,         -- offsets: numbers or expressions
  gcnDaY    TEXT COLLATE NOCASE,
  gcnDaZ    TEXT COLLATE NOCASE,
  gcnDirect SMALLINT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX gitCalcNodes_key ON gitCalcNodes (gcnId);
CREATE INDEX gitCalcNodes_geometry ON gitCalcNodes (gcnGID);

CREATE TABLE gitItems (
  gtmID    INTEGER NOT NULL,
  gtmItemN SMALLINT NOT NULL DEFAULT 0,
  gtmType  SMALLINT NOT NULL DEFAULT 0, -- item kind (gitItType)
  gtmGID   INTEGER NOT NULL,            -- geometry (defObjGeo.gitID)
  gtmSUBID SMALLINT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX gitItems_key ON gitItems (gtmID);
CREATE INDEX gitItems_geometry ON gitItems (gtmGID);

CREATE TABLE gitItType (gittId SMALLINT NOT NULL, gittDesc TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX gitItType_key ON gitItType (gittId);

CREATE TABLE gitItText (gtmID INTEGER NOT NULL, gtmTxt TEXT COLLATE NOCASE);
CREATE INDEX gitItText_item ON gitItText (gtmID);

CREATE TABLE grefItemNode (grinItem INTEGER NOT NULL, grinNode INTEGER NOT NULL, grinOrder INTEGER NOT NULL);
CREATE INDEX grefItemNode_item ON grefItemNode (grinItem);

CREATE TABLE defUserMessage (umId INTEGER NOT NULL, umString TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX defUserMessage_key ON defUserMessage (umId);

CREATE TABLE refPntMessage (scId INTEGER NOT NULL, umId INTEGER NOT NULL);

-- The parameters (grid columns) of a named object; its values live in the
-- object's own value table (defObj.dobReferTable): Fld1 (size name), sizeId,
-- esGOrd (variant order) and one column per Field_name.
CREATE TABLE defViewCols (
  objId       INTEGER NOT NULL,
  Column_num  INTEGER,
  Field_name  TEXT COLLATE NOCASE,
  Column_name TEXT COLLATE NOCASE,
  Column_type INTEGER
);
CREATE INDEX defViewCols_object ON defViewCols (objId);

CREATE TABLE defLayers (lrId INTEGER NOT NULL, lrName TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX defLayers_key ON defLayers (lrId);

CREATE TABLE refObjLayer (objId INTEGER NOT NULL, lrId INTEGER NOT NULL);
