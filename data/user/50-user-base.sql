-- The user base (user.db): an empty catalog with one top group, the layer
-- "0", and the command by which the catalog module stores a selection of the
-- drawing as a new object of the user base. The explorer asks for it with the
-- object id 0x0FFFFFFF (268435455) plus the group id; it is type 5, the
-- import dialogs' "UImport" (see data/README.md).
INSERT INTO a718 (ia, ip, a1) VALUES (1, 0, 'Мои объекты');
INSERT INTO k212 (kt0, kt1) VALUES (1, '0');
INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
  (1, 'kxUserImport', 'kxUserImport', 'OBJIN.DLL', 268435455, 'UImport', 'Запись объекта чертежа в базу пользователя', 5);
