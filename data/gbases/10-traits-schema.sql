-- The drafting-traits tables of the base of settings and symbols (gbases.db),
-- read and written by the drafting-traits library. See data/README.md.
--
-- The conventions of data/README.md hold: every text column is COLLATE NOCASE
-- (the data layer folds Latin and Cyrillic letters there, as the statements
-- expect) and no text column is indexed; a key is INTEGER NOT NULL with a
-- UNIQUE index, and only a key the database makes is INTEGER PRIMARY KEY
-- AUTOINCREMENT.

-- Colours. The key is made by the database; one row per host colour index.
CREATE TABLE rnClrs (
  clrID   INTEGER PRIMARY KEY AUTOINCREMENT,
  clrIx   INTEGER NOT NULL,
  clrName TEXT COLLATE NOCASE,
  clrR    INTEGER NOT NULL DEFAULT 0,
  clrG    INTEGER NOT NULL DEFAULT 0,
  clrB    INTEGER NOT NULL DEFAULT 0
);

-- Line types. The key is made by the database.
CREATE TABLE rnLines (
  lnID    INTEGER PRIMARY KEY AUTOINCREMENT,
  lnName  TEXT COLLATE NOCASE,
  lnColor INTEGER DEFAULT 0,
  lnWght  INTEGER DEFAULT 2
);

-- Line weights.
CREATE TABLE lnWght (
  lwgID   INTEGER NOT NULL,
  lwgName TEXT COLLATE NOCASE,
  lwgCode INTEGER NOT NULL,
  WgtAPI  INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX lnWghtKey ON lnWght (lwgID);

-- Text styles.
CREATE TABLE rnTxtStyles (
  txsCode INTEGER NOT NULL,
  txsName TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX rnTxtStylesKey ON rnTxtStyles (txsCode);

-- Layer names. The library makes new codes, each given once: above every
-- code held and the largest it gave (a000, table 10212).
CREATE TABLE rnLayer (
  lrCode    INTEGER NOT NULL,
  lrName    TEXT COLLATE NOCASE,
  lrDesc    TEXT COLLATE NOCASE,
  lrColor   INTEGER DEFAULT 1,
  lnCode    INTEGER DEFAULT 0,
  lrOffDisp INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX rnLayerKey ON rnLayer (lrCode);

-- Default traits of an object (a symbol kind or a catalog object): one row per
-- object, each trait a key of the table above it refers to.
CREATE TABLE defsTraits (
  objID    INTEGER NOT NULL,
  objLrn   INTEGER,  -- rnLayer.lrCode
  objClr   INTEGER,  -- rnClrs.clrID
  objMline INTEGER,  -- rnLines.lnID, main lines
  objTline INTEGER,  -- rnLines.lnID, thin lines
  objTxt   INTEGER,  -- rnTxtStyles.txsCode
  MLW      INTEGER,  -- lnWght.lwgID, main lines
  TLW      INTEGER,  -- lnWght.lwgID, thin lines
  objColor INTEGER   -- host colour index of the object
);
CREATE UNIQUE INDEX defsTraitsKey ON defsTraits (objID);

-- Numbered parameters of an object.
CREATE TABLE defsAttribs (
  objID   INTEGER NOT NULL,
  avNum   INTEGER NOT NULL,
  avHead  TEXT COLLATE NOCASE,
  avValue DOUBLE
);
CREATE UNIQUE INDEX defsAttribsKey ON defsAttribs (objID, avNum);

-- Default axes of the axis grids: one row per axis, in the order they were stored.
CREATE TABLE deflAxis (
  objID    INTEGER NOT NULL,
  objSubty INTEGER NOT NULL,  -- 0 letter axes, 1 digit axes
  axN      TEXT COLLATE NOCASE,
  axDX     DOUBLE,
  axDY     DOUBLE,
  axDZ     DOUBLE
);
CREATE INDEX deflAxisByObject ON deflAxis (objID);
