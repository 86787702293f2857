-- The catalog commands of the base of settings and symbols: the commands the
-- menu file names, and one command per object of the objects base (arm.db),
-- by which the catalog module places the object (type 4, the explorer's
-- dialog). See data/README.md.
--
-- Type codes: 0 and 3 a selection (the export answers an object id, whose row
-- runs next), 4 a geometry command, 5 storing the user's selection.
INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
  (1, 'kxExplorer', 'kxExplorer', 'RNM.DLL', 0, 'ExploreDialog', 'Обозреватель каталога', 3),
  (2, 'kxImport', 'kxImport', 'OBJIN.DLL', 0, 'SImport', 'Запись объекта чертежа в базу объектов', 5),
  (3, 'kxFormat', 'kxFormat', 'RNM.DLL', 0, 'FormatCreate', 'Формат чертежа: рамка листа', 4),
  (4, 'kxSettings', 'kxSettings', 'WENCFG.DLL', 0, 'SettingsDialog', 'Настройка', 0),
  (5, 'kxHelp', 'kxHelp', 'RNM.DLL', 0, 'HelpDocument', 'Справка', 0),
  (6, 'kxAbout', 'kxAbout', 'RNM.DLL', 0, 'DlgAbout', 'О программе', 0);

-- Objects of arm.db. Sheet frames, title blocks and documents open the sheet
-- format dialog on their group; the menu names the first title block and the
-- documents by their second name. Each row describes its object by name, so
-- that none has the form of the row the catalog database library writes for
-- an object it stores, the only rows a deletion of an object takes back.
INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7)
  SELECT 100 + id, 'obj' || id, coalesce(alias, 'obj' || id), 'RNM.DLL', id, export, name, 4
    FROM (SELECT 134 AS id, NULL AS alias, 'FormatCreate' AS export, 'Формат A4' AS name
          UNION ALL SELECT 135, NULL, 'FormatCreate', 'Формат A3'
          UNION ALL SELECT 136, NULL, 'FormatCreate', 'Формат A2'
          UNION ALL SELECT 137, NULL, 'FormatCreate', 'Формат A1'
          UNION ALL SELECT 138, NULL, 'FormatCreate', 'Формат A0'
          UNION ALL SELECT 140, 'kxTitleBlock', 'FormatCreate', 'Основная надпись. Форма 3'
          UNION ALL SELECT 141, 'kxTitleBlockNext', 'FormatCreate', 'Основная надпись. Форма 6'
          UNION ALL SELECT 150, 'kxDrawingList', 'FormatCreate', 'Ведомость рабочих чертежей'
          UNION ALL SELECT 151, 'kxSpecification', 'FormatCreate', 'Спецификация'
          UNION ALL SELECT 200, NULL, 'ObjectCreate', 'Двутавр'
          UNION ALL SELECT 201, NULL, 'ObjectCreate', 'Швеллер'
          UNION ALL SELECT 210, NULL, 'ObjectCreate', 'Перемычка 2ПБ'
          UNION ALL SELECT 211, NULL, 'ObjectCreate', 'Перемычка 3ПБ')
   ORDER BY id;

-- The layer list of the base (new objects of other bases keep their own).
INSERT INTO k212 (kt0, kt1) VALUES (1, '0');
