<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AlarmBook</name>
    <message>
        <source>Файл напоминаний</source>
        <translation>The alarm file</translation>
    </message>
    <message>
        <source>Напоминание</source>
        <translation>Alarm</translation>
    </message>
</context>
<context>
    <name>AlarmProblems</name>
    <message>
        <source>Не зарегистрировано в планировщике: не прозвенит</source>
        <translation>Not registered with the scheduler: will not ring</translation>
    </message>
    <message>
        <source>Файл звука не найден: прозвенит звуком по умолчанию</source>
        <translation>Sound file not found: will ring with the default sound</translation>
    </message>
    <message>
        <source>Не удалось перенести на новое время: прозвенит в прежнее время</source>
        <translation>Could not be moved to its new time: will ring at the old time</translation>
    </message>
    <message>
        <source>Не удалось показать пропущенные напоминания</source>
        <translation>Could not show the missed reminders</translation>
    </message>
    <message>
        <source>Не удалось показать пропущенное напоминание</source>
        <translation>Could not show the missed reminder</translation>
    </message>
    <message>
        <source>Даты %1 не бывает: не прозвенит</source>
        <translation>There is no date %1: will not ring</translation>
    </message>
    <message>
        <source> и ещё %1</source>
        <translation> and %1 more</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>нет прав на запись в папку %1</source>
        <translation>no permission to write in the folder %1</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation>the file is held by another program</translation>
    </message>
    <message>
        <source>Не удалось сохранить изменения на диск: %1</source>
        <translation>Could not save the changes to disk: %1</translation>
    </message>
    <message>
        <source>Не удалось отменить регистрацию в планировщике: %1</source>
        <translation>Could not cancel a registration with the scheduler: %1</translation>
    </message>
    <message>
        <source>Планировщик не знает, когда напоминание звонило: если часы переводятся назад, оно может прозвенеть дважды: %1</source>
        <translation>The scheduler does not know when an alarm rang: should the clock go back, it may ring twice: %1</translation>
    </message>
</context>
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
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Страница проекта с исходным кодом, где принимают сообщения об ошибках</source>
        <translation>The project&apos;s page, with the source code, where bugs are reported</translation>
    </message>
</context>
<context>
    <name>CAlarmApp</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Ошибка CoCreateInstance</source>
        <translation>CoCreateInstance error</translation>
    </message>
    <message>
        <source>Файл настроек</source>
        <translation>The settings file</translation>
    </message>
    <message>
        <source>Напоминания</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>%1. Ваш выбор записан и будет сохранён, как только запись станет возможна.</source>
        <translation>%1. Your choice is kept and will be saved as soon as writing is possible again.</translation>
    </message>
    <message>
        <source>%1. Ваш выбор не удалось записать и у планировщика (%2): напоминание может прозвенеть снова.</source>
        <translation>%1. Your choice could not be kept by the scheduler either (%2): the alarm may ring again.</translation>
    </message>
    <message>
        <source>Не удалось сохранить изменения</source>
        <translation>The changes could not be saved</translation>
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
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Имя напоминания в списке</source>
        <translation>The alarm&apos;s name in the list</translation>
    </message>
    <message>
        <source>Число</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>Число месяца, в которое звенит напоминание; 0 — каждый день</source>
        <translation>The day of the month the alarm rings on; 0 for every day</translation>
    </message>
    <message>
        <source>Месяц</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>Месяц, в который звенит напоминание; 0 — каждый месяц</source>
        <translation>The month the alarm rings in; 0 for every month</translation>
    </message>
    <message>
        <source>Без даты</source>
        <translation>No date</translation>
    </message>
    <message>
        <source>Число и месяц 0.0: напоминание звенит каждый день</source>
        <translation>Day and month 0.0: the alarm rings every day</translation>
    </message>
    <message>
        <source>Календарь</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Выбрать число и месяц в календаре</source>
        <translation>Choose the day and month in a calendar</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Время звонка: часы, минуты и секунды</source>
        <translation>The time it rings: hours, minutes and seconds</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Выключено, звенит один раз или постоянно</source>
        <translation>Off, rings once, or always</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Текст, который показывает напоминание</source>
        <translation>The text the alarm shows</translation>
    </message>
    <message>
        <source>Аудиофайл</source>
        <translation>Sound file</translation>
    </message>
    <message>
        <source>Звук, который играет напоминание</source>
        <translation>The sound the alarm plays</translation>
    </message>
    <message>
        <source>Выбрать файл</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>Выбрать звуковой файл в папках</source>
        <translation>Choose a sound file in the folders</translation>
    </message>
    <message>
        <source>Прослушать звук напоминания или остановить его</source>
        <translation>Play the alarm&apos;s sound, or stop it</translation>
    </message>
    <message>
        <source>Сохранить напоминание</source>
        <translation>Save the alarm</translation>
    </message>
    <message>
        <source>Закрыть без изменений</source>
        <translation>Close without changes</translation>
    </message>
    <message>
        <source>Файл не найден: прозвенит звуком по умолчанию</source>
        <translation>File not found: will ring with the default sound</translation>
    </message>
    <message>
        <source>Вопрос</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Закрыть напоминание, не сохраняя изменений?</source>
        <translation>Close the alarm without saving your changes?</translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Продолжить правку</source>
        <translation>Keep Editing</translation>
    </message>
</context>
<context>
    <name>CAlarmListCtrl</name>
    <message>
        <source>Вопрос</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Дата и Время</source>
        <translation>Date and Time</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Напоминание «%1» удалено, пока его правили: изменения не сохранены.</source>
        <translation>The alarm “%1” was deleted while it was being edited: the changes were not saved.</translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить напоминание
&quot;%1&quot;?</source>
        <translation>Are you sure you want to delete the alarm
&quot;%1&quot;?</translation>
    </message>
    <message>
        <source>включено</source>
        <translation>on</translation>
    </message>
    <message>
        <source>выключено</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Напоминания</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>Список напоминаний; пробел включает и выключает выбранное</source>
        <translation>The alarms; Space switches the selected one on or off</translation>
    </message>
    <message>
        <source>NewAlarm</source>
        <translation>NewAlarm</translation>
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
    <message>
        <source>Папки</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Диски и папки, в которых искать звуковой файл</source>
        <translation>The disks and folders to look for a sound file in</translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Файлы выбранной папки</source>
        <translation>The files of the chosen folder</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Панель инструментов</source>
        <translation>Toolbar</translation>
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
    <message>
        <source>Отложить напоминание на выбранное время</source>
        <translation>Snooze the alarm for the chosen time</translation>
    </message>
    <message>
        <source>Отложить на</source>
        <translation>Snooze for</translation>
    </message>
    <message>
        <source>На сколько отложить напоминание</source>
        <translation>How long to snooze the alarm for</translation>
    </message>
    <message>
        <source>Закрыть напоминание</source>
        <translation>Dismiss the alarm</translation>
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
    <message>
        <source>Продолжительность, сек.</source>
        <translation>Duration, s</translation>
    </message>
    <message>
        <source>Сколько секунд звучит напоминание</source>
        <translation>How many seconds the alarm rings</translation>
    </message>
    <message>
        <source>Громкость в начале</source>
        <translation>Starting volume</translation>
    </message>
    <message>
        <source>Громкость, с которой начинается звонок, в процентах</source>
        <translation>The volume the ring starts at, in percent</translation>
    </message>
    <message>
        <source>Громкость в конце</source>
        <translation>Final volume</translation>
    </message>
    <message>
        <source>Громкость, до которой нарастает звонок, в процентах</source>
        <translation>The volume the ring rises to, in percent</translation>
    </message>
    <message>
        <source>Нарастание громкости, сек.</source>
        <translation>Volume rise, s</translation>
    </message>
    <message>
        <source>За сколько секунд громкость нарастает</source>
        <translation>How many seconds the volume takes to rise</translation>
    </message>
    <message>
        <source>Спрашивать, прежде чем удалить напоминание</source>
        <translation>Ask before an alarm is deleted</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save the settings</translation>
    </message>
    <message>
        <source>Закрыть без изменений</source>
        <translation>Close without changes</translation>
    </message>
</context>
<context>
    <name>CalendarButton</name>
    <message>
        <source>Календарь</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Выберите день: его число и месяц войдут в напоминание</source>
        <translation>Choose a day: its day and month go into the alarm</translation>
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
    <name>DocumentEncoding</name>
    <message>
        <source>кодировка %1 не поддерживается</source>
        <translation>the encoding %1 is not supported</translation>
    </message>
    <message>
        <source>файл не в кодировке %1: байт %2</source>
        <translation>the file is not in the encoding %1: byte %2</translation>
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
    <name>ReadProblem</name>
    <message>
        <source>нет прав на чтение</source>
        <translation>no permission to read</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>на его месте папка</source>
        <translation>a folder stands in its place</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>файл больше 16 МиБ</source>
        <translation>the file is larger than 16 MiB</translation>
    </message>
    <message>
        <source>слишком длинная цепочка символических ссылок</source>
        <translation>too many levels of symbolic links</translation>
    </message>
    <message>
        <source>часть пути не является папкой</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>ошибка чтения: </source>
        <translation>read error: </translation>
    </message>
</context>
<context>
    <name>RingTimeNote</name>
    <message>
        <source>Время будильника: %1</source>
        <translation>Alarm time: %1</translation>
    </message>
    <message>
        <source>прозвенело в %1, только что</source>
        <translation>rang at %1, just now</translation>
    </message>
    <message numerus="yes">
        <source>прозвенело в %1, %n мин назад</source>
        <translation>
            <numerusform>rang at %1, %n min ago</numerusform>
            <numerusform>rang at %1, %n min ago</numerusform>
        </translation>
    </message>
    <message>
        <source>прозвенело в %1, %2 ч %3 мин назад</source>
        <translation>rang at %1, %2 h %3 min ago</translation>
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
<context>
    <name>UnreadableCopy</name>
    <message>
        <source>файла нет</source>
        <translation>the file is not there</translation>
    </message>
    <message>
        <source>копию не сохранить: на диске нет места</source>
        <translation>the copy cannot be saved: the disk is full</translation>
    </message>
    <message>
        <source>копию не сохранить: </source>
        <translation>the copy cannot be saved: </translation>
    </message>
</context>
<context>
    <name>UnreadableNotice</name>
    <message>
        <source>%1 не удаётся прочитать: %2. Копию сделать не удалось (%3), поэтому изменения в него не записываются.</source>
        <translation>%1 cannot be read: %2. No copy of it could be made (%3), so no changes are written to it.</translation>
    </message>
    <message>
        <source>%1 не удаётся прочитать: %2. Он сохранён без изменений как %3, изменения пишутся в новый файл.</source>
        <translation>%1 cannot be read: %2. It is kept unchanged as %3; changes go to a new file.</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Больше</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Увеличить число на 1; стрелка вверх делает то же</source>
        <translation>Add 1 to the number; the Up arrow key does the same</translation>
    </message>
    <message>
        <source>Меньше</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Уменьшить число на 1; стрелка вниз делает то же</source>
        <translation>Take 1 from the number; the Down arrow key does the same</translation>
    </message>
</context>
<context>
    <name>XmlTreeReader</name>
    <message>
        <source>синтаксическая ошибка</source>
        <translation>syntax error</translation>
    </message>
    <message>
        <source>недопустимый символ</source>
        <translation>invalid character</translation>
    </message>
    <message>
        <source>закрывающий тег не совпадает с открывающим</source>
        <translation>the closing tag does not match the opening one</translation>
    </message>
    <message>
        <source>атрибут повторяется</source>
        <translation>an attribute is repeated</translation>
    </message>
    <message>
        <source>текст после корневого элемента</source>
        <translation>text after the root element</translation>
    </message>
    <message>
        <source>неизвестная сущность</source>
        <translation>unknown entity</translation>
    </message>
    <message>
        <source>недопустимая ссылка на символ</source>
        <translation>invalid character reference</translation>
    </message>
    <message>
        <source>ошибка разбора %1</source>
        <translation>parse error %1</translation>
    </message>
    <message>
        <source>объявление типа документа с внутренним подмножеством не читается</source>
        <translation>a document type declaration with an internal subset is not read</translation>
    </message>
    <message>
        <source>больше %1 элементов</source>
        <translation>more than %1 elements</translation>
    </message>
    <message>
        <source>элементы вложены глубже %1 уровней</source>
        <translation>elements nested deeper than %1 levels</translation>
    </message>
    <message>
        <source>у элемента больше %1 атрибутов</source>
        <translation>an element has more than %1 attributes</translation>
    </message>
    <message>
        <source>файл обрезан или не является XML: строка %1</source>
        <translation>the file is cut off or not XML: line %1</translation>
    </message>
    <message>
        <source>файл обрезан: строка %1</source>
        <translation>the file is cut off: line %1</translation>
    </message>
    <message>
        <source>файл не является правильным XML: строка %1, %2</source>
        <translation>the file is not well-formed XML: line %1, %2</translation>
    </message>
    <message>
        <source>не хватает памяти</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>файл пуст</source>
        <translation>the file is empty</translation>
    </message>
</context>
</TS>
