// SPDX-License-Identifier: GPL-3.0-or-later
#include "Usage.h"

// Holds the complete help text in two languages, one string literal for each function. Nothing in
// them is computed or filled in: the limits, delays, paths and exit codes are plain words in the
// text, so a change of the daemon's behaviour has to be carried into both by hand. The pointers
// refer to static storage, so a caller neither frees them nor has to copy them.
const char* Usage::English() {
    // A raw literal ends at the first closing parenthesis followed directly by a double quote, so
    // the text must not contain that pair; the reverse order, as after "choice waiting to be
    // saved", does no harm. Line breaks and leading spaces are printed as they stand, and a
    // backslash would be too. The text starts right behind the opening parenthesis, which avoids
    // an empty first line, and ends with its own newline. The times can be checked by example: for
    // a start at 07:00:00 it promises a prepared program at 06:59:57 and the daemon's own start if
    // nothing has claimed by 07:00:02.
    return R"(Usage: tindrel-scheduler [--replace | --list | --help]

Starts Tindrel's alarms at their time. Without an option it runs as the daemon
that serves the current user's registrations; it is started at login and by
tindrel itself when it is not running.

  --replace  stop the daemon that serves the store and serve it instead, so
             that alarms start in this session (the login start does this)
  --list     print the registrations (handle, start time, application,
             arguments, and whether it waits, is parked with no time yet,
             or was started and not yet claimed) and the rings (ringing, or missed and why), whether a
             daemon runs and whether it wakes the computer from sleep;
             refused, unreadable and later-format files are named on
             standard error
  --help     print this text

The store
  $XDG_STATE_HOME/tindrel/registrations/ (by default
  ~/.local/state/tindrel/registrations/), one file per registration, named by
  its handle. The folder must be a real folder (not a symbolic link), owned by
  you and writable by no one else; it is made with mode 0700. A registration
  file must be a regular file with a single link, not a symbolic link, owned by
  you, writable by no one else (it is written with mode 0600), and at most
  64 KiB. A store that breaks these rules is refused: the daemon names it and
  exits with status 1. A file that breaks them is refused, a file that cannot
  be read as a registration (empty, truncated, garbage, too large) is skipped;
  both are named on standard error, left in place, and nothing is started from
  them, while every other registration still starts. Files are written to a
  hidden temporary file, flushed, renamed into place, and the folder flushed;
  temporary files older than a minute, left by a writer that was killed, are
  removed when the daemon starts.

Waking the computer from sleep
  Where the daemon holds CAP_WAKE_ALARM, its timer is on CLOCK_REALTIME_ALARM
  and wakes a suspended computer at the next start time; otherwise it says
  why on standard error, and what falls in a sleep starts when the computer
  wakes. --list says which. To grant it, run as root:
    setcap cap_wake_alarm+ep <path of tindrel-scheduler>

One daemon per store
  A second daemon for the same store exits at once with status 1, naming the
  one that runs.

Starting a registration
  A start time is a local wall-clock time to the second. At that time the
  registration is marked started in the store, and then its application is
  started with the arguments text as its one argument, without a shell, in a
  session of its own, with standard input from /dev/null, its output on this
  daemon's standard error, and the registration's handle in the environment
  variable TINDREL_REGISTRATION. A started registration stays in the store
  until the program claims it (tindrel does so first thing); meanwhile it
  still counts as registered, an update leaves it as it is, and a cancel
  removes it. An update leaves one whose start time has come as it is too.

  At least once: a registration started but not claimed is started again
    - at once when the daemon starts (a crash lost that start), and
    - 5 s after its program exited without claiming it, until its program
      was started 3 times; when that one, too, exits without claiming it,
      its ring is kept as missed, and the daemon says so.
  A program started twice for one registration learns from its claim which
  start counts: only one claim gets the registration.

  Made ready before its time: tindrel itself (the one beside this daemon)
  is started 3 s before its registration's time, with the start instant in
  TINDREL_PREPARED, and the registration is marked prepared by it; it waits
  for the time and claims the registration then. A change or a cancel drops
  the mark and that program ends unseen; one that ends first, or has not
  claimed 2 s after the time, leaves the start to the daemon, at the time.
  At most 8 wait at once; the rest start at their time.

A ring's life
  The claim turns the registration into its ring record, <handle>.ring,
  taken by the claiming process (its pid and start time); the program
  removes it once the user's choice is saved (marked answered before that
  save, it is done should the program end after it). A ring whose program
  never claimed it, or whose taker ended first, is missed: it is started again
  when the daemon starts, 5 s later (3 times at most) and when a program of
  the session hands over its display (the store's .session file: DISPLAY,
  WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, given to every
  program started while the login that wrote it lives; a display the daemon
  was started with, as at a login with --replace, wins over one handed over
  before), and a main window may take it over to ring it. Meanwhile the
  alarm is registered again under the same handle. A cancel removes the ring
  record too, as long as no reminder has taken it. A choice the program could not save in
  its alarm file is kept in the ring record ("choice waiting to be saved"):
  that ring is never started again, and the next program that can save
  applies it.

Locks
  Every change waits 20 s at most for the store's lock; the daemon, giving
  up, says so and tries again at its next event.

Formats
  A registration file starts with "tindrel-registration 1", a ring record
  with "tindrel-registration 2". A file of a later format is left as it
  is and named on standard error.

  Missed start times: a registration whose time passed while the daemon was
    not running, or while the computer slept, starts as soon as the daemon
    runs again, late rather than never.
  A time the clock skips (summer time, e.g. 02:30 when 02:00 becomes 03:00)
    starts when the clock passes it, at 03:00.
  A time the clock shows twice (winter time, e.g. 02:30 when 03:00 becomes
    02:00 again) starts once, at its first occurrence; one made during the
    repeated hour for a time still ahead on the wall clock starts when the
    wall clock shows it.
  The clock is set: start times are compared with the new time at once. Set
    forward, what it passed starts now; set back, nothing that already started
    starts again at its time, and the rest waits for its wall-clock time.
  The time zone changes (/etc/localtime, the file TZ names, or the file it
    links to, is replaced): start times stay wall-clock times, placed in the
    new zone at once, and what is now passed starts.

Signals
  SIGTERM, SIGINT  stop (started programs keep running)
  SIGHUP           read the time zone and the whole store again

The daemon writes one line per event to standard error.
Exit status: 0 after a stop signal, --list or --help; 1 when the store is
refused, another daemon serves it, or setting up fails; 2 for a bad option.
)";
}

// Has the same sections in the same order as the English text, which makes it possible to compare
// them side by side after an edit. Options, environment variables, signal names, file headers and
// the setcap command stay untranslated because they are typed or matched literally; only
// placeholders in angle brackets are translated.
const char* Usage::Russian() {
    // The same rule for the closing parenthesis and quote applies here. In UTF-8 a Cyrillic letter
    // takes two bytes, so the length in bytes is not the width on the screen, and lines have to be
    // wrapped by counting characters. The restart rule must keep its count in both languages: 3
    // starts in all means at most two waits of 5 s, after the first and the second exit, while the
    // third exit without a claim makes the ring missed.
    return R"(Использование: tindrel-scheduler [--replace | --list | --help]

Запускает напоминания Tindrel в их срок. Без параметра работает как демон,
который обслуживает регистрации текущего пользователя; его запускают вход в
систему и сам tindrel, когда демон не работает.

  --replace  остановить демон, который обслуживает хранилище, и обслуживать
             его вместо него, чтобы напоминания запускались в этом сеансе
             (так делает запуск при входе в систему)
  --list     вывести регистрации (описатель, срок, приложение, аргументы и
             ждёт ли она, не получила ли ещё времени или запущена и ещё не
             принята) и звонки (звенит,
             или пропущен и почему), работает ли демон и будит ли он
             компьютер из сна; отвергнутые, нечитаемые и записанные в более
             новом формате файлы называются в стандартном потоке ошибок
  --help     вывести этот текст

Хранилище
  $XDG_STATE_HOME/tindrel/registrations/ (по умолчанию
  ~/.local/state/tindrel/registrations/), по файлу на регистрацию, с именем по
  её описателю. Папка должна быть настоящей папкой (не символической ссылкой),
  принадлежать вам, и писать в неё не может никто другой; она создаётся с
  правами 0700. Файл регистрации должен быть обычным файлом с одной ссылкой, не
  символической ссылкой, принадлежать вам, писать в него не может никто другой
  (он записывается с правами 0600), и размер его не больше 64 КиБ. Хранилище,
  которое нарушает эти правила, отвергается: демон называет его и завершается
  с кодом 1. Файл, который их нарушает, отвергается, а файл, который не
  читается как регистрация (пустой, обрезанный, испорченный, слишком большой),
  пропускается; оба называются в стандартном потоке ошибок и остаются на месте,
  из них ничего не запускается, а все остальные регистрации запускаются как
  обычно. Файлы записываются во временный скрытый файл, сбрасываются на диск,
  переименовываются на место, и папка сбрасывается на диск; временные файлы
  старше минуты, оставленные прерванной записью, удаляются при запуске демона.

Пробуждение компьютера из сна
  Когда у демона есть право CAP_WAKE_ALARM, его таймер работает на
  CLOCK_REALTIME_ALARM и будит спящий компьютер к следующему сроку; иначе демон
  говорит почему в стандартном потоке ошибок, и то, что приходится на сон,
  запускается, когда компьютер проснётся. --list говорит, как обстоит дело.
  Чтобы дать это право, выполните от имени root:
    setcap cap_wake_alarm+ep <путь к tindrel-scheduler>

Один демон на хранилище
  Второй демон для того же хранилища сразу завершается с кодом 1 и называет
  тот, что уже работает.

Запуск регистрации
  Срок — местное время по настенным часам с точностью до секунды. В срок
  регистрация отмечается в хранилище как запущенная, а затем запускается её
  приложение с текстом аргументов в качестве единственного аргумента, без
  оболочки, в собственном сеансе, со стандартным вводом из /dev/null, выводом в
  стандартный поток ошибок этого демона и описателем регистрации в переменной
  окружения TINDREL_REGISTRATION. Запущенная регистрация остаётся в хранилище,
  пока программа не примет её (tindrel делает это первым делом); до тех пор
  она считается зарегистрированной, обновление оставляет её как есть, а отмена
  удаляет. Обновление оставляет как есть и регистрацию, чей срок уже настал.

  Хотя бы один раз: регистрация, запущенная, но не принятая, запускается снова
    - сразу при запуске демона (прежний запуск потерян при сбое), и
    - через 5 с после того, как её программа завершилась, не приняв её, пока
      программа не будет запущена 3 раза; если и тогда она завершится, не
      приняв регистрацию, её звонок сохраняется как пропущенный, и демон
      сообщает об этом.
  Программа, запущенная для одной регистрации дважды, узнаёт из своего
  принятия, какой запуск считается: регистрацию получает только одно принятие.

  Готов заранее: сам tindrel (тот, что рядом с этим демоном) запускается за
  3 с до срока регистрации, с моментом срока в TINDREL_PREPARED, и регистрация
  отмечается как подготовленная им; он ждёт срока и тогда принимает её.
  Изменение или отмена снимает отметку, и эта программа завершается незаметно;
  та, что завершилась раньше или не приняла регистрацию через 2 с после срока,
  оставляет запуск демону, в срок. Ждут одновременно не больше 8; остальные
  запускаются в срок.

Жизнь звонка
  Приняв регистрацию, программа превращает её в запись звонка, <описатель>.ring,
  взятую принявшим процессом (его pid и время запуска); программа удаляет её,
  когда выбор пользователя сохранён (перед этим она помечает запись
  отвеченной, и звонок завершён, если программа закончится после
  сохранения). Звонок, чья программа так и не приняла
  его или чей процесс завершился раньше, пропущен: он запускается снова при
  запуске демона, через 5 с (не больше 3 раз) и когда программа сеанса
  передаёт демону свой дисплей (файл хранилища .session: DISPLAY,
  WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, их получает каждая
  запущенная программа, пока жив сеанс входа, записавший файл; дисплей, с
  которым запущен сам демон, как при входе с --replace, важнее переданного
  до его запуска), а главное окно может взять его себе, чтобы
  прозвенеть. Тем временем напоминание снова зарегистрировано под тем же
  описателем. Отмена удаляет и запись звонка, пока её не взяло напоминание.
  Выбор, который программа не смогла сохранить в файле напоминаний, остаётся
  в записи звонка («выбор ждёт сохранения»): такой звонок больше не
  запускается, а выбор применяет следующая программа, которая может
  сохранить.

Блокировки
  Каждое изменение ждёт блокировку хранилища не больше 20 с; демон, не
  дождавшись, сообщает об этом и пробует снова при следующем событии.

Форматы
  Файл регистрации начинается с "tindrel-registration 1", запись звонка — с
  "tindrel-registration 2". Файл более нового формата остаётся как есть и
  называется в стандартном потоке ошибок.

  Пропущенные сроки: регистрация, чей срок прошёл, пока демон не работал или
    компьютер спал, запускается, как только демон снова работает: с опозданием,
    но не пропадает.
  Время, которое часы пропускают (летнее время, например 02:30, когда 02:00
    становится 03:00), наступает, когда часы его проходят, в 03:00.
  Время, которое часы показывают дважды (зимнее время, например 02:30, когда
    03:00 снова становится 02:00), наступает один раз, при первом появлении;
    срок, заданный во время повторного часа на время, которое на часах ещё
    впереди, наступает, когда часы его покажут.
  Часы переведены: сроки сразу сравниваются с новым временем. Вперёд — то, что
    они миновали, запускается сейчас; назад — ничто уже запущенное не
    запускается в свой срок снова, а остальное ждёт своего времени на часах.
  Часовой пояс меняется (/etc/localtime, файл, названный в TZ, или файл, на
    который он ссылается, заменён): сроки остаются временем на часах, сразу
    переносятся в новый пояс, и то, что теперь прошло, запускается.

Сигналы
  SIGTERM, SIGINT  остановиться (запущенные программы продолжают работать)
  SIGHUP           заново прочитать часовой пояс и всё хранилище

Демон пишет в стандартный поток ошибок по строке на каждое событие.
Код завершения: 0 после сигнала остановки, --list или --help; 1, когда
хранилище отвергнуто, его обслуживает другой демон или подготовка не удалась;
2 для неверного параметра.
)";
}
