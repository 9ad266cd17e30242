<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Tindrel</source>
        <translation>About Tindrel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Tindrel
Версия %1
%2</source>
        <translation>Tindrel
Version %1
%2</translation>
    </message>
    <message>
        <source>© %1 Авторы Tindrel.
Свободная программа: GNU GPL версии 3 или новее.</source>
        <translation>© %1 The Tindrel authors.
Free software: GNU GPL version 3 or later.</translation>
    </message>
    <message>
        <source>Исходный код и сообщения об ошибках: %1</source>
        <translation>Source code and bug reports: %1</translation>
    </message>
</context>
<context>
    <name>CAlarmDlg</name>
    <message>
        <source>Напоминание</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Имя:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Число и месяц:</source>
        <translation>Day and month:</translation>
    </message>
    <message>
        <source>Время:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Один раз</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>Постоянно</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>Текст:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Аудио
файл:</source>
        <translation>Sound
file:</translation>
    </message>
    <message>
        <source>Тест</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Введите число и месяц, которые бывают в календаре.</source>
        <translation>Enter a day and month that occur in the calendar.</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>CFileOpenDlg</name>
    <message>
        <source>File Open</source>
        <translation>File Open</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Папки и файлы</source>
        <translation>Folders and files</translation>
    </message>
    <message>
        <source>Только папки</source>
        <translation>Folders only</translation>
    </message>
    <message>
        <source>Только файлы</source>
        <translation>Files only</translation>
    </message>
</context>
<context>
    <name>CReminderDlg</name>
    <message>
        <source>Напоминание !!!</source>
        <translation>Alarm !!!</translation>
    </message>
    <message>
        <source>Звук не воспроизводится: нет устройства вывода</source>
        <translation>No sound is playing: there is no output device</translation>
    </message>
    <message>
        <source>Отложить</source>
        <translation>Snooze</translation>
    </message>
    <message>
        <source>на</source>
        <translation>for</translation>
    </message>
    <message>
        <source>1 мин</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>5 мин</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10 мин</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>30 мин</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>1 час</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>1 день</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CSettingsDlg</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Настройка звука</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Продолжительность:</source>
        <translation>Duration:</translation>
    </message>
    <message>
        <source>сек.</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Нарастание громкости:</source>
        <translation>Volume rise:</translation>
    </message>
    <message>
        <source>От:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>До:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>За:</source>
        <translation>Over:</translation>
    </message>
    <message>
        <source>Внешний вид</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Подтверждение удаления напоминания</source>
        <translation>Ask before deleting an alarm</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DaemonKeeper</name>
    <message>
        <source>Напоминания не прозвенят: не удаётся запустить планировщик tindrel-scheduler: программа не найдена</source>
        <translation>Alarms will not ring: the scheduler tindrel-scheduler cannot be started: the program is not found</translation>
    </message>
    <message>
        <source>Напоминания не прозвенят: не удаётся запустить планировщик tindrel-scheduler</source>
        <translation>Alarms will not ring: the scheduler tindrel-scheduler cannot be started</translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Введите целое число.</source>
        <translation>Enter a whole number.</translation>
    </message>
</context>
<context>
    <name>LateNote</name>
    <message>
        <source>должно было прозвенеть в %1</source>
        <translation>was due to ring at %1</translation>
    </message>
    <message>
        <source>должно было прозвенеть %1 в %2</source>
        <translation>was due to ring on %1 at %2</translation>
    </message>
</context>
<context>
    <name>MenuResources</name>
    <message>
        <source>&amp;Опции</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Правка...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>Новое...</source>
        <translation>New...</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>O Tindrel...</source>
        <translation>About Tindrel...</translation>
    </message>
    <message>
        <source>Настройки...</source>
        <translation>Settings...</translation>
    </message>
</context>
<context>
    <name>RingingReminder</name>
    <message>
        <source>Звенит напоминание</source>
        <translation>An alarm is ringing</translation>
    </message>
    <message>
        <source>Отложить</source>
        <translation>Snooze</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>StoreProblem</name>
    <message>
        <source>это символическая ссылка, а не папка</source>
        <translation>it is a symbolic link, not a folder</translation>
    </message>
    <message>
        <source>это не папка</source>
        <translation>it is not a folder</translation>
    </message>
    <message>
        <source>она принадлежит другому пользователю</source>
        <translation>it belongs to another user</translation>
    </message>
    <message>
        <source>в неё могут писать другие пользователи (права %1)</source>
        <translation>other users may write to it (mode %1)</translation>
    </message>
    <message>
        <source>Напоминания не прозвенят: планировщик не принимает папку %1: %2</source>
        <translation>Alarms will not ring: the scheduler refuses the folder %1: %2</translation>
    </message>
</context>
</TS>
