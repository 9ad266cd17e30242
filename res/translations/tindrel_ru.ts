<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>AlarmBook</name>
    <message>
        <source>Файл напоминаний</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминание</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AlarmProblems</name>
    <message>
        <source>Не зарегистрировано в планировщике: не прозвенит</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл звука не найден: прозвенит звуком по умолчанию</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось перенести на новое время: прозвенит в прежнее время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Даты %1 не бывает: не прозвенит</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> и ещё %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет прав на запись в папку %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось сохранить изменения на диск: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось отменить регистрацию в планировщике: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Планировщик не знает, когда напоминание звонило: если часы переводятся назад, оно может прозвенеть дважды: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось показать пропущенные напоминания</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось показать пропущенное напоминание</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Tindrel</source>
        <translation>О программе Tindrel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tindrel
Версия %1
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© %1 Авторы Tindrel.
Свободная программа: GNU GPL версии 3 или новее.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Исходный код и сообщения об ошибках: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Страница проекта с исходным кодом, где принимают сообщения об ошибках</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CAlarmApp</name>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка CoCreateInstance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл настроек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось сохранить изменения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Ваш выбор записан и будет сохранён, как только запись станет возможна.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Ваш выбор не удалось записать и у планировщика (%2): напоминание может прозвенеть снова.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминания</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CAlarmDlg</name>
    <message>
        <source>Напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя напоминания в списке</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Число и месяц:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Число</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Число месяца, в которое звенит напоминание; 0 — каждый день</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Месяц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Месяц, в который звенит напоминание; 0 — каждый месяц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Без даты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Число и месяц 0.0: напоминание звенит каждый день</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Календарь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбрать число и месяц в календаре</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время звонка: часы, минуты и секунды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выключено, звенит один раз или постоянно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Один раз</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Постоянно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Текст:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Текст</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Текст, который показывает напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Аудио
файл:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Аудиофайл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Звук, который играет напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбрать файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбрать звуковой файл в папках</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл не найден: прозвенит звуком по умолчанию</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Прослушать звук напоминания или остановить его</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тест</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть без изменений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите число и месяц, которые бывают в календаре.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вопрос</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть напоминание, не сохраняя изменений?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Продолжить правку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CAlarmListCtrl</name>
    <message>
        <source>Вопрос</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминания</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список напоминаний; пробел включает и выключает выбранное</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата и Время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>включено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NewAlarm</source>
        <translation>Новое напоминание</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминание «%1» удалено, пока его правили: изменения не сохранены.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить напоминание
&quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CFileOpenDlg</name>
    <message>
        <source>File Open</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>Папки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Диски и папки, в которых искать звуковой файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы выбранной папки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Папки и файлы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Только папки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Только файлы</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Панель инструментов</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CReminderDlg</name>
    <message>
        <source>Напоминание !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Звук не воспроизводится: нет устройства вывода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отложить напоминание на выбранное время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отложить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отложить на</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>На сколько отложить напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 час</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 день</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSettingsDlg</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка звука</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Продолжительность:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Продолжительность, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сколько секунд звучит напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нарастание громкости:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>От:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Громкость в начале</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Громкость, с которой начинается звонок, в процентах</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>До:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Громкость в конце</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Громкость, до которой нарастает звонок, в процентах</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>За:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нарастание громкости, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>За сколько секунд громкость нарастает</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Внешний вид</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Спрашивать, прежде чем удалить напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Подтверждение удаления напоминания</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть без изменений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CalendarButton</name>
    <message>
        <source>Календарь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите день: его число и месяц войдут в напоминание</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonKeeper</name>
    <message>
        <source>Напоминания не прозвенят: не удаётся запустить планировщик tindrel-scheduler: программа не найдена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминания не прозвенят: не удаётся запустить планировщик tindrel-scheduler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите целое число.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentEncoding</name>
    <message>
        <source>кодировка %1 не поддерживается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не в кодировке %1: байт %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LateNote</name>
    <message>
        <source>должно было прозвенеть в %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>должно было прозвенеть %1 в %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenuResources</name>
    <message>
        <source>&amp;Опции</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Правка...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новое...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O Tindrel...</source>
        <translation>О Tindrel...</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReadProblem</name>
    <message>
        <source>нет прав на чтение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>на его месте папка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл больше 16 МиБ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>слишком длинная цепочка символических ссылок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>часть пути не является папкой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка чтения: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RingingReminder</name>
    <message>
        <source>Звенит напоминание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отложить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StoreProblem</name>
    <message>
        <source>это символическая ссылка, а не папка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>это не папка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>она принадлежит другому пользователю</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>в неё могут писать другие пользователи (права %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напоминания не прозвенят: планировщик не принимает папку %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnreadableCopy</name>
    <message>
        <source>файла нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>копию не сохранить: на диске нет места</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>копию не сохранить: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnreadableNotice</name>
    <message>
        <source>%1 не удаётся прочитать: %2. Копию сделать не удалось (%3), поэтому изменения в него не записываются.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 не удаётся прочитать: %2. Он сохранён без изменений как %3, изменения пишутся в новый файл.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Больше</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Увеличить число на 1; стрелка вверх делает то же</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Меньше</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Уменьшить число на 1; стрелка вниз делает то же</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>XmlTreeReader</name>
    <message>
        <source>синтаксическая ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>недопустимый символ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>закрывающий тег не совпадает с открывающим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>атрибут повторяется</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>текст после корневого элемента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизвестная сущность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>недопустимая ссылка на символ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка разбора %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>объявление типа документа с внутренним подмножеством не читается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>больше %1 элементов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>элементы вложены глубже %1 уровней</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>у элемента больше %1 атрибутов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл обрезан или не является XML: строка %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл обрезан: строка %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не является правильным XML: строка %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не хватает памяти</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл пуст</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
