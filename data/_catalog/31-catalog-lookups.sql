-- Reference rows of the geometry lookups, the same in every catalog database.
-- The geometry readers join on them: a view, scope point or item whose kind
-- has no row here is not read back.

-- View kinds: the six principal views of a drawing.
INSERT INTO k720 (kg0, kg1) VALUES
  (1, 'Вид спереди'), (2, 'Вид сзади'), (3, 'Вид сверху'),
  (4, 'Вид снизу'), (5, 'Вид слева'), (6, 'Вид справа');
INSERT INTO gitViewType (gviewID, gviewName) SELECT kg0, kg1 FROM k720;

-- Kinds of scope-point input, as the catalog module places objects by them.
INSERT INTO k199 (ki0, ki1) VALUES
  (0, 'Нет ввода'), (1, 'Точка'), (2, 'Точка вставки'), (3, 'Точка поворота'),
  (4, 'Точка направления'), (5, 'Неподвижная точка');
INSERT INTO gitAttrin (atrinId, attrinName) SELECT ki0, ki1 FROM k199;

-- Item kinds, the item type codes of the geometry model.
INSERT INTO k920 (kt0, kt1) VALUES
  (0, 'Нет'), (1, 'Точка'), (2, 'Точка'), (3, 'Отрезок'), (4, 'Полилиния'),
  (5, 'Дуга'), (6, 'Окружность'), (7, 'Текст'), (8, 'Полилиния эскиза'), (9, 'Вспомогательный элемент');
INSERT INTO gitItType (gittId, gittDesc) SELECT kt0, kt1 FROM k920;
