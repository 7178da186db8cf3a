// The Russian dictionary, keyed by the exact English text of the place where it
// is shown. Each screen adds the Russian for its own texts here. A translation
// carries exactly the placeholders of its key; a counted text (its key holds
// `{n}`) has the three Russian plural forms.

export interface PluralForms {
  readonly one: string;
  readonly few: string;
  readonly many: string;
}

export type RuTranslation = string | PluralForms;

/** Every entry once, in the order written; `ruDictionary` is built from it. */
export const ruEntries: ReadonlyArray<readonly [string, RuTranslation]> = [
  // Common words and fragments
  ["Create", "Создать"],
  ["Cancel", "Отмена"],
  ["OK", "ОК"],
  ["Dismiss", "Закрыть"],
  ["Close", "Закрыть"],
  ["ZEFT Software", "ZEFT Software"],
  ["ZEFT film", "Плёнка ZEFT"],
  ["VIN", "VIN"],
  [" — minimum", " — минимум"],
  [" — maximum", " — максимум"],
  ["v{n}, saved {when} — the quote is inside it", "версия {n}, сохранена {when} — расчёт внутри"],
  ["{n} part(s)", { one: "{n} деталь", few: "{n} детали", many: "{n} деталей" }],
  [
    "{k} of {n} part(s) in the quote",
    { one: "{k} из {n} детали в расчёте", few: "{k} из {n} деталей в расчёте", many: "{k} из {n} деталей в расчёте" },
  ],
  ["{n} selected", { one: "Выбрана {n}", few: "Выбрано {n}", many: "Выбрано {n}" }],

  // Client error messages
  ["Unexpected error.", "Непредвиденная ошибка."],
  ["Sign in to continue.", "Войдите, чтобы продолжить."],
  ["This account is not part of a shop yet.", "Эта учётная запись пока не входит ни в одну мастерскую."],
  ["This account already belongs to a shop.", "Эта учётная запись уже входит в мастерскую."],
  ["Your account cannot do that.", "Вашей учётной записи это недоступно."],
  ["An application from this account is already under review.", "Заявка с этой учётной записи уже на рассмотрении."],
  ["That application has already been decided.", "По этой заявке уже принято решение."],
  ["One of the details on this application was not accepted.", "Одно из полей заявки не принято."],
  ["Not found.", "Не найдено."],
  ["That is not a valid email address.", "Это не адрес электронной почты."],
  ["That invite code is not valid for this account.", "Этот код приглашения не подходит для этой учётной записи."],
  [
    "That code from the letter is not valid or has expired. Check it, or send the application without it.",
    "Код из письма неверен или устарел. Проверьте его или отправьте заявку без него.",
  ],
  ["That record is history and cannot be changed.", "Эта запись уже в истории, её нельзя изменить."],
  ["That job has already finished with a different result.", "Этот заказ уже завершён с другим результатом."],
  [
    "This job already records a different amount of film. Correct it deliberately rather than resending.",
    "В этом заказе уже записан другой расход плёнки. Исправьте его намеренно, а не повторной отправкой.",
  ],
  ["That is not a status a job can be moved to.", "В этот статус заказ перевести нельзя."],
  ["A shop must keep at least one owner.", "У мастерской должен остаться хотя бы один владелец."],
  ["Unknown pattern library.", "Неизвестная библиотека лекал."],
  ["That is not a tier on the ladder.", "Такого уровня в шкале нет."],
  ["Something this record needs is missing.", "В записи не хватает обязательных данных."],
  ["The server would not accept those values.", "Сервер не принял эти значения."],
  [
    "The payment provider could not start a checkout. Nothing was charged — try again, and contact ZEFT if it persists.",
    "Платёжный сервис не смог начать оплату. Деньги не списаны — попробуйте ещё раз, а если ошибка повторится, напишите в ZEFT.",
  ],
  [
    "ZEFT's mail account would not accept our login, so nothing was sent. It needs a new app password — no letters are going out until then.",
    "Почтовый ящик ZEFT не принял вход, поэтому ничего не отправлено. Нужен новый пароль приложения — до тех пор письма не уходят.",
  ],
  ["The mail server would not take that message. Check the address.", "Почтовый сервер не принял письмо. Проверьте адрес."],
  [
    "A letter was sent a moment ago. Wait a minute before asking for another.",
    "Письмо только что отправлено. Подождите минуту, прежде чем запрашивать ещё одно.",
  ],
  ["That action is only available to ZEFT staff.", "Это действие доступно только сотрудникам ZEFT."],
  [
    "That is the only staff administrator left. Grant another one first.",
    "Это последний администратор среди сотрудников. Сначала назначьте ещё одного.",
  ],
  [
    "This is a ZEFT staff account and cannot belong to a customer shop.",
    "Это учётная запись сотрудника ZEFT, она не может входить в мастерскую клиента.",
  ],
  [
    "That account belongs to a customer shop and cannot be made staff.",
    "Эта учётная запись входит в мастерскую клиента, её нельзя сделать сотрудником.",
  ],
  [
    "This back office needs a second factor. Add an authenticator app under Security, then sign in again.",
    "Для этой панели нужен второй фактор. Добавьте приложение-аутентификатор в разделе «Безопасность» и войдите снова.",
  ],
  ["Somebody has not added an authenticator yet.", "Кто-то ещё не добавил аутентификатор."],
  [
    "That password is too short for an account that opens every customer.",
    "Этот пароль слишком короткий для учётной записи с доступом ко всем клиентам.",
  ],
  ["That customer is not in a market this account works.", "Этот клиент не в том регионе, с которым работает эта учётная запись."],
  [
    "This pattern file does not match its checksum. It was not opened.",
    "Файл лекала не совпадает со своей контрольной суммой. Он не открыт.",
  ],
  ["That file is too large to store.", "Этот файл слишком велик для хранения."],
  [
    "A job uses this file, so it cannot be deleted. Put it away instead.",
    "Этот файл используется в заказе, его нельзя удалить. Уберите его в архив.",
  ],
  ["No shop signs in with that address.", "Нет мастерской, которая входит с этим адресом."],
  ["That is this shop's own address.", "Это адрес этой же мастерской."],
  [
    "Files go only to a friend — send a friend request first.",
    "Файлы можно отправлять только друзьям — сначала отправьте запрос в друзья.",
  ],
  ["That is as many as one day allows. Try again tomorrow.", "Это предел на один день. Попробуйте завтра."],
  ["Open a support session on this shop first.", "Сначала откройте сеанс поддержки этой мастерской."],
  [
    "The server refused that. Your account's role does not allow it.",
    "Сервер отказал. Роль вашей учётной записи этого не разрешает.",
  ],
  ["That already exists.", "Такое уже есть."],
  ["No connection to the ZEFT service.", "Нет связи с сервисом ZEFT."],
  ["Something went wrong on our side.", "Что-то пошло не так на нашей стороне."],
  ["No ZEFT service is configured for this build.", "Для этой сборки не настроен сервис ZEFT."],
  [
    "This ZEFT service is not available on the server yet. Cutting and saving stay off until it is deployed — nothing is wrong with this computer or its connection.",
    "Эта служба ZEFT ещё не развёрнута на сервере. Резка и сохранение недоступны, пока её не развернут — с этим компьютером и его подключением всё в порядке.",
  ],

  // Failure hints and the offline notice
  ["Sign in from the header.", "Войдите через верхнюю панель."],
  [
    "Apply for a shop account from the home screen, or ask its owner to invite you.",
    "Подайте заявку на мастерскую с главного экрана или попросите владельца пригласить вас.",
  ],
  ["ZEFT is still reviewing the application already on file.", "ZEFT ещё рассматривает уже поданную заявку."],
  [
    "That application has been decided; the home screen shows the answer.",
    "По заявке принято решение; ответ — на главном экране.",
  ],
  [
    "The file was not opened. Try again; if it repeats it is a server fault.",
    "Файл не открыт. Попробуйте ещё раз; если повторится — это ошибка сервера.",
  ],
  ["Nothing was changed. Try again in a moment.", "Ничего не изменилось. Попробуйте ещё раз чуть позже."],
  [
    "The film figure on file was not overwritten. Correct it deliberately in File → Job/Cost Notes.",
    "Записанный расход плёнки не перезаписан. Исправьте его намеренно в меню Файл → Заметки к заказу и затратам.",
  ],
  [
    "The job on file already finished with a different result; nothing was changed.",
    "Заказ уже завершён с другим результатом; ничего не изменилось.",
  ],
  [
    "{action} could not reach the ZEFT service — this machine is offline.",
    "{action}: не удалось связаться с сервисом ZEFT — этот компьютер офлайн.",
  ],
  [
    "The work on screen is untouched. Try again when the connection is back.",
    "Работа на экране не пострадала. Попробуйте снова, когда связь вернётся.",
  ],

  // Preferences: theme, interface size, view switches
  ["Dark", "Тёмная"],
  ["Light", "Светлая"],
  ["Match System", "Как в системе"],
  ["Small", "Мелкий"],
  ["Medium", "Средний"],
  ["Large", "Крупный"],
  ["Extra Large", "Очень крупный"],
  ["Maximum", "Максимальный"],
  ["Show Fill", "Показывать заливку"],
  ["Magnet to Blank Edge", "Притягивать к краю заготовки"],
  ["Super Zoom (Bird's-Eye View)", "Сверхмасштаб (с высоты птичьего полёта)"],
  ["Advanced Mode", "Расширенный режим"],
  ["Palette Strip", "Полоса палитры"],
  ["Rulers", "Линейки"],
  [" — no document open.", " — нет открытого документа."],
  [" — not built yet.", " — ещё не сделано."],
  ["Unsaved changes in {titles}. Close the program and lose them?", "Несохранённые изменения в {titles}. Закрыть программу и потерять их?"],
  ["Close anyway", "Всё равно закрыть"],

  // Update flow
  ["Nothing to install — check for an update first.", "Устанавливать нечего — сначала проверьте обновления."],

  // Start page
  ["Version {version}", "Версия {version}"],
  ["Running in a browser: the desktop functions are off.", "Работает в браузере: функции настольной программы отключены."],
  ["{platform} · {arch} · computer “{hostname}”", "{platform} · {arch} · компьютер «{hostname}»"],
  ["{platform} · {arch}", "{platform} · {arch}"],
  ["Asking the desktop program…", "Запрос к настольной программе…"],
  ["Reading the program facts", "Чтение сведений о программе"],
  ["Show a notice", "Показать уведомление"],
  ["Ask a question", "Задать вопрос"],
  ["Name this workplace", "Назовите это рабочее место"],
  ["Save", "Сохранить"],
  ["Workplace named “{name}”.", "Рабочее место названо «{name}»."],
  ["Nothing was named.", "Ничего не названо."],
  ["The interface is ready.", "Интерфейс готов."],

  // Cutting: plot bridge (failures shown through notices)
  [
    "Plotting runs in the desktop app — this build has no native shell behind it.",
    "Резка работает в настольной программе — в этой сборке нет её встроенной части.",
  ],
  [
    "This build of the desktop app does not carry the plotter commands yet.",
    "В этой сборке настольной программы ещё нет команд плоттера.",
  ],
  [
    "This destination has no address yet — type the plotter's IP and port first.",
    "У этого подключения ещё нет адреса — сначала введите IP и порт плоттера.",
  ],

  // Cutting: machines and destinations
  ["USB, direct", "USB, напрямую"],

  // Cutting: port recognition, automatic set-up and repair
  ["the plotter on USB named its own language", "плоттер на USB сам назвал свой язык"],
  ["this port appeared while you were adding it", "этот порт появился, пока вы добавляли плоттер"],
  ["its name says ZEFT", "в его названии есть ZEFT"],
  ["recognised from “{token}”", "распознан по «{token}»"],
  ["nothing else here could be a cutter", "ничто другое здесь не может быть плоттером"],
  ["Plotter found: {name}.", "Найден плоттер: {name}."],
  [
    "A printer “ZEFT plotter” was made for {label} and connected.",
    "Для {label} создан принтер «ZEFT plotter», плоттер подключён.",
  ],
  [
    "The print system reports this plotter's queue as paused, so the job is waiting in it. Resume the queue in the system's printer settings and it goes out on its own.",
    "Система печати сообщает, что очередь этого плоттера приостановлена, и задание ждёт в ней. Возобновите очередь в системных настройках принтеров — задание уйдёт само.",
  ],
  [
    "The print system reports an error on this queue — no media, a jam, or the machine switched off. Check the machine, then the queue in the system's printer settings.",
    "Система печати сообщает об ошибке этой очереди — нет плёнки, замятие или машина выключена. Проверьте машину, затем очередь в системных настройках принтеров.",
  ],
  [
    "{n} jobs are waiting in this queue, so the machine may be busy with an earlier one or stuck on it. Clear the queue in the system's printer settings and cut the figure again.",
    {
      one: "В этой очереди ждёт {n} задание: машина, возможно, занята предыдущим или застряла на нём. Очистите очередь в системных настройках принтеров и вырежьте фигуру снова.",
      few: "В этой очереди ждут {n} задания: машина, возможно, занята предыдущим или застряла на нём. Очистите очередь в системных настройках принтеров и вырежьте фигуру снова.",
      many: "В этой очереди ждут {n} заданий: машина, возможно, занята предыдущим или застряла на нём. Очистите очередь в системных настройках принтеров и вырежьте фигуру снова.",
    },
  ],
  // Editor
  ["Not a valid SVG file", "Это не файл SVG"],
  ["SVG contained no drawable geometry", "В файле SVG нет контуров для рисования"],
  ["This document has no geometry to save.", "В документе нет контуров для сохранения."],
  ["Fit to Page", "Вписать страницу"],
  ["Nothing to undo", "Нечего отменять"],
  ["Nothing to redo", "Нечего повторять"],
  ["Undo", "Отменить"],
  ["Redo", "Повторить"],
  ["Purge Undo", "Очистить историю отмены"],
  ["Nothing selected", "Ничего не выбрано"],
  ["Zoom In", "Увеличить"],
  ["Zoom Out", "Уменьшить"],
  ["Fit to Blank", "Вписать заготовку"],
  ["Zoom to Selected Object", "Показать выбранное"],
  ["No blank set — Layout → Material Blanks", "Заготовка не задана — Раскладка → Заготовки плёнки"],
  ["Delete — pick a node first, or use the Select tool to delete the part", "Удаление — сначала выберите узел или удалите деталь инструментом «Выбор»"],
  ["Clear", "Удалить"],
  ["Move", "Сдвиг"],
  ["Duplicate", "Дублировать"],
  ["Copy — {n} object(s)", { one: "Копия — {n} объект", few: "Копия — {n} объекта", many: "Копия — {n} объектов" }],
  ["Clipboard empty", "Буфер обмена пуст"],
  ["Nothing on the clipboard could be pasted", "Ничего из буфера обмена не удалось вставить"],
  [
    "Paste — click where the {n} object(s) should go",
    {
      one: "Вставка — щёлкните там, где должен встать {n} объект",
      few: "Вставка — щёлкните там, где должны встать {n} объекта",
      many: "Вставка — щёлкните там, где должны встать {n} объектов",
    },
  ],
  ["Paste — {n} object(s)", { one: "Вставка — {n} объект", few: "Вставка — {n} объекта", many: "Вставка — {n} объектов" }],
  [
    "Pasted {n} object(s) from a file drawn at a different scale — kept at their own size, so they measure the same as they did there.",
    {
      one: "Вставлен {n} объект из файла другого масштаба — размер сохранён, поэтому он измеряется так же, как там.",
      few: "Вставлено {n} объекта из файла другого масштаба — размер сохранён, поэтому они измеряются так же, как там.",
      many: "Вставлено {n} объектов из файла другого масштаба — размер сохранён, поэтому они измеряются так же, как там.",
    },
  ],
  ["Paste cancelled", "Вставка отменена"],
  ["Colour {colour}", "Цвет {colour}"],
  ["Colour removed", "Цвет снят"],
  ["Fill {colour}", "Заливка {colour}"],
  ["Fill colour removed", "Цвет заливки снят"],
  ["Show Original — on", "Показ исходной формы — вкл."],
  ["Show Original — off", "Показ исходной формы — выкл."],
  ["Clear Original Shadow", "Убрать тень исходной формы"],
  [
    "Clear Original Shadow — {n} part(s)",
    {
      one: "Тень исходной формы убрана — {n} деталь",
      few: "Тень исходной формы убрана — {n} детали",
      many: "Тень исходной формы убрана — {n} деталей",
    },
  ],
  ["None of the selected parts carries an earlier shape", "Ни у одной выбранной детали нет прежней формы"],
  ["Geometry engine unavailable", "Геометрический модуль недоступен"],
  ["Geometry engine is still loading — try again in a moment", "Геометрический модуль ещё загружается — повторите через мгновение"],
  [
    "Geometry engine failed to load — welds and offsets are unavailable ({why})",
    "Геометрический модуль не загрузился — сварка и эквидистанты недоступны ({why})",
  ],
  ["Basic Weld", "Сварка"],
  ["AND Weld", "Сварка «И»"],
  ["XOR Weld", "Сварка «Исключающее ИЛИ»"],
  ["Subtract", "Вычитание"],
  ["{label} needs at least two objects", "{label}: нужно не меньше двух объектов"],
  ["{label} produced nothing — the objects may not overlap", "{label}: ничего не получилось — объекты, возможно, не пересекаются"],
  [
    "{label} — result is a polygon; run Convert to Curves to refit curves",
    "{label} — результат многоугольный; выполните «Преобразовать в кривые», чтобы вернуть кривые",
  ],
  ["Outline", "Эквидистанта наружу"],
  ["Inline", "Эквидистанта внутрь"],
  ["Offset of zero does nothing", "Смещение на ноль ничего не меняет"],
  ["Offset collapsed every contour — try a smaller amount", "Смещение схлопнуло все контуры — попробуйте меньшую величину"],
  ["{n} object(s)", { one: "{n} объект", few: "{n} объекта", many: "{n} объектов" }],
  ["line {i} of {total}", "линия {i} из {total}"],
  ["{n} lines of {total}", { one: "{n} линия из {total}", few: "{n} линии из {total}", many: "{n} линий из {total}" }],
  ["{label} collapsed {which} — try a smaller amount", "{label}: контур схлопнулся ({which}) — попробуйте меньшую величину"],
  [
    "Some picked lines collapsed and were left as they were — try a smaller amount",
    "Часть выбранных линий схлопнулась и оставлена как была — попробуйте меньшую величину",
  ],
  ["{label} — {which}, beside the original", "{label} — {which}, рядом с исходной"],
  ["{label} — {which}", "{label} — {which}"],
  [", now {n} lines", { one: ", теперь {n} линия", few: ", теперь {n} линии", many: ", теперь {n} линий" }],
  ["{label} — {placed} of {n} parts", { one: "{label} — {placed} из {n} детали", few: "{label} — {placed} из {n} деталей", many: "{label} — {placed} из {n} деталей" }],
  ["Outline works on a contour — ungroup this object first", "Эквидистанта строится по контуру — сначала разгруппируйте объект"],
  ["Outline — {label}", "Эквидистанта — {label}"],
  ["{n} lines on {parts} parts", { one: "{n} линия на деталях: {parts}", few: "{n} линии на деталях: {parts}", many: "{n} линий на деталях: {parts}" }],
  ["Outline — the whole part (nothing picked)", "Эквидистанта — вся деталь (ничего не выбрано)"],
  [
    "Edge Wrap allowances are now part of this contour — a later wrap starts from this shape.",
    "Припуски на загиб теперь вошли в этот контур — следующий загиб начнётся от этой формы.",
  ],
  // end of Editor
  // File import: format sniffing, SVG, PostScript/EPS and HP-GL readers
  ["That file is empty.", "Этот файл пуст."],
  ["This file is not one this program can read.", "Программа не умеет читать такие файлы."],
  [
    "It can read SVG, PDF, EPS, HP-GL plotter and SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl).",
    "Программа читает файлы SVG, PDF, EPS, плоттерные HP-GL и SignLab (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl).",
  ],
  ["The file may be damaged or only partly copied.", "Возможно, файл повреждён или скопирован не полностью."],
  ["This file is not an SVG.", "Это не файл SVG."],
  ["It has no <svg> element, so there is nothing to read.", "В нём нет элемента <svg>, читать нечего."],
  ["This SVG draws nothing.", "Этот SVG ничего не рисует."],
  ["It parsed, but carries no paths or shapes.", "Файл прочитан, но в нём нет ни контуров, ни фигур."],
  [
    "This file carries live text. A cutter needs outlines — convert text to curves in the drawing program, or it may cut nothing or the wrong shape.",
    "В файле есть живой текст. Плоттеру нужны контуры — переведите текст в кривые в графической программе, иначе он может ничего не вырезать или вырезать не ту форму.",
  ],
  [
    "Bitmap images in the file are ignored — only outlines can be cut.",
    "Растровые изображения в файле пропущены — вырезать можно только контуры.",
  ],
  ["This is not a PostScript or EPS file.", "Это не файл PostScript или EPS."],
  [
    "It carries no %!PS header in its first few kilobytes.",
    "В его первых килобайтах нет заголовка %!PS.",
  ],
  [
    "This EPS declares no bounding box, so its real size cannot be read.",
    "В этом EPS не указана рамка (bounding box), поэтому его настоящий размер прочитать нельзя.",
  ],
  [
    "Every conforming EPS carries a %%BoundingBox comment; this one does not.",
    "В каждом правильном EPS есть комментарий %%BoundingBox, а в этом его нет.",
  ],
  ["No artwork was found in this EPS.", "В этом EPS не найдено рисунка."],
  [
    "The page used operators this reader does not know: {names}.",
    "На странице есть операторы, которых программа не знает: {names}.",
  ],
  [
    "The page paints nothing — it may hold only a placed image or live text.",
    "Страница ничего не рисует — возможно, на ней только вставленное изображение или живой текст.",
  ],
  [
    "{n} piece(s) of live text were dropped — a cutter needs outlines, so convert text to curves before exporting.",
    {
      one: "Пропущен {n} фрагмент живого текста — плоттеру нужны контуры, переведите текст в кривые перед экспортом.",
      few: "Пропущено {n} фрагмента живого текста — плоттеру нужны контуры, переведите текст в кривые перед экспортом.",
      many: "Пропущено {n} фрагментов живого текста — плоттеру нужны контуры, переведите текст в кривые перед экспортом.",
    },
  ],
  [
    "{n} clipping path(s) were ignored, and each of them hid part of the page — anything the original kept out of sight comes in visible.",
    {
      one: "Пропущен {n} обтравочный контур, скрывавший часть страницы, — всё, что в оригинале было скрыто, теперь видно.",
      few: "Пропущено {n} обтравочных контура, и каждый скрывал часть страницы, — всё, что в оригинале было скрыто, теперь видно.",
      many: "Пропущено {n} обтравочных контуров, и каждый скрывал часть страницы, — всё, что в оригинале было скрыто, теперь видно.",
    },
  ],
  [
    "Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.",
    "Пропущены операторы, которых программа не знает ({names}). Сверьте рисунок с оригиналом перед резкой.",
  ],
  ["This file holds no HP-GL instructions.", "В этом файле нет команд HP-GL."],
  [
    "Nothing in it parsed as a plotter command, so it may not be a .plt file at all.",
    "Ничто в нём не похоже на команду плоттера — возможно, это вовсе не файл .plt.",
  ],
  [
    "This file scales its own coordinates (SC), which this importer cannot read.",
    "Файл сам масштабирует свои координаты (SC), а такое программа прочитать не может.",
  ],
  [
    "This file uses compressed coordinates (PE), which this importer cannot read.",
    "В файле сжатые координаты (PE), а такое программа прочитать не может.",
  ],
  [
    "Export it again with scaling turned off, or send the file to ZEFT and we will add it.",
    "Экспортируйте его заново без масштабирования или пришлите файл в ZEFT, и мы добавим его поддержку.",
  ],
  ["This plotter file draws nothing.", "Этот плоттерный файл ничего не рисует."],
  [
    "It parsed as HP-GL, but the pen is never put down along a path.",
    "Файл прочитан как HP-GL, но перо ни разу не опускается на контур.",
  ],
  [
    "Read at 1016 plotter units per inch. Check the size against the real part.",
    "Прочитано при 1016 единицах плоттера на дюйм. Сверьте размер с настоящей деталью.",
  ],
  [
    "The file used {n} pens ({pens}); every contour comes in on the cut layer.",
    {
      one: "В файле использовано {n} перо ({pens}); все контуры попадают на слой резки.",
      few: "В файле использовано {n} пера ({pens}); все контуры попадают на слой резки.",
      many: "В файле использовано {n} перьев ({pens}); все контуры попадают на слой резки.",
    },
  ],
  [
    "{n} text label(s) dropped: HP-GL text is not cut geometry.",
    {
      one: "Пропущена {n} текстовая надпись: текст HP-GL — не контур для резки.",
      few: "Пропущено {n} текстовые надписи: текст HP-GL — не контур для резки.",
      many: "Пропущено {n} текстовых надписей: текст HP-GL — не контур для резки.",
    },
  ],
  [
    "Ignored the file's cutting conditions and modes ({names}). The machine keeps its own.",
    "Режимы и условия резки из файла пропущены ({names}). Плоттер работает со своими.",
  ],
  // End of file import: format sniffing, SVG, PostScript/EPS and HP-GL readers

  // File import: PDF reader
  ["This is not a PDF file.", "Это не файл PDF."],
  ["It has no %PDF header in its first kilobyte.", "В его первом килобайте нет заголовка %PDF."],
  ["This PDF is protected, so its drawing cannot be read.", "Этот PDF защищён, поэтому его рисунок прочитать нельзя."],
  [
    "Save or print it again as an unprotected PDF, or export the drawing as SVG or EPS.",
    "Сохраните или напечатайте его заново как незащищённый PDF или экспортируйте рисунок в SVG или EPS.",
  ],
  ["This PDF has no pages.", "В этом PDF нет страниц."],
  ["It may be damaged or only partly copied.", "Возможно, он повреждён или скопирован не полностью."],
  ["No artwork was found in this PDF.", "В этом PDF не найдено рисунка."],
  [
    "Its page is packed in a way this program does not read ({filters}).",
    "Его страница упакована способом, который программа не читает ({filters}).",
  ],
  [
    "The page holds only a picture — a scan, not outlines. A cutter needs vector outlines.",
    "На странице только картинка — скан, а не контуры. Плоттеру нужны векторные контуры.",
  ],
  [
    "The page paints nothing — it may hold only live text.",
    "Страница ничего не рисует — возможно, на ней только живой текст.",
  ],
  [
    "This PDF has {n} pages; only the first was imported.",
    {
      one: "В этом PDF {n} страница; импортирована только первая.",
      few: "В этом PDF {n} страницы; импортирована только первая.",
      many: "В этом PDF {n} страниц; импортирована только первая.",
    },
  ],
  [
    "{n} shape(s) reach outside a clipping path that hid part of them in the original; they come in whole. Check the drawing against the original before cutting.",
    {
      one: "{n} фигура выходит за обтравочный контур, который в оригинале скрывал её часть; она импортирована целиком. Сверьте рисунок с оригиналом перед резкой.",
      few: "{n} фигуры выходят за обтравочный контур, который в оригинале скрывал их часть; они импортированы целиком. Сверьте рисунок с оригиналом перед резкой.",
      many: "{n} фигур выходят за обтравочный контур, который в оригинале скрывал их часть; они импортированы целиком. Сверьте рисунок с оригиналом перед резкой.",
    },
  ],
  [
    "Part of this PDF could not be unpacked, so some of the drawing may be missing. Check it against the original before cutting.",
    "Часть этого PDF не удалось распаковать, поэтому части рисунка может не хватать. Сверьте его с оригиналом перед резкой.",
  ],
  // End of file import: PDF reader

  // File import: SignLab reader
  ["This is not a SignLab (CadLink) file.", "Это не файл SignLab (CadLink)."],
  [
    "It has a SignLab file name but not the CadLink signature inside.",
    "У него имя файла SignLab, но внутри нет подписи CadLink.",
  ],
  ["This CWE file's header is damaged.", "Заголовок этого файла CWE повреждён."],
  [
    "This CWE file is laid out in a way this program does not know.",
    "Этот файл CWE устроен так, как программа не знает.",
  ],
  [
    "It was written by {header}. Open it in SignLab and export it to SVG.",
    "Его записала программа {header}. Откройте его в SignLab и экспортируйте в SVG.",
  ],
  [
    "This CWE file is packed in a way this program does not know.",
    "Этот файл CWE упакован способом, который программа не знает.",
  ],
  [
    "Open it in SignLab and save it again, or export it to SVG.",
    "Откройте его в SignLab и сохраните заново или экспортируйте в SVG.",
  ],
  ["This CWE file ends too early.", "Этот файл CWE обрывается раньше времени."],
  ["This CWE file's drawing could not be unpacked.", "Рисунок этого файла CWE не удалось распаковать."],
  ["This CWE file has a damaged {tag} record.", "В этом файле CWE повреждена запись {tag}."],
  ["This CWE file uses units this program does not know.", "В этом файле CWE единицы измерения, которых программа не знает."],
  ["The file says its units are \"{unit}\".", "В файле указаны единицы «{unit}»."],
  ["This CWE file draws nothing.", "Этот файл CWE ничего не рисует."],
  [
    "Its outlines are SignLab polyarcs, which this program cannot read yet. In SignLab, select everything, convert it to Bezier curves and save, or export the drawing to SVG.",
    "Его контуры — полидуги SignLab, которые программа пока не читает. В SignLab выделите всё, преобразуйте в кривые Безье и сохраните или экспортируйте рисунок в SVG.",
  ],
  [
    "It opened, but none of its objects has an outline to cut.",
    "Файл открылся, но ни у одного его объекта нет контура для резки.",
  ],
  [
    "This file was written by {header}; the reader was checked on version 6.1 files. Compare it with the drawing in SignLab before cutting.",
    "Этот файл записала программа {header}; чтение проверено на файлах версии 6.1. Сравните рисунок с SignLab перед резкой.",
  ],
  [
    "Some outlines in the file are SignLab polyarcs, which this program cannot read yet, and were not imported. In SignLab, convert them to Bezier curves and save again.",
    "Часть контуров в файле — полидуги SignLab, которые программа пока не читает, и они не импортированы. В SignLab преобразуйте их в кривые Безье и сохраните заново.",
  ],
  [
    "Some objects in the file have no outline (text or a picture) and were not imported. Convert text to curves in SignLab if it has to be cut.",
    "У некоторых объектов в файле нет контура (текст или картинка), и они не импортированы. Если текст нужно вырезать, переведите его в кривые в SignLab.",
  ],
  // End of file import: SignLab reader

  // Account calls and the session store
  ["This build has no ZEFT service configured.", "В этой сборке не настроен сервис ZEFT."],
  ["Email or password is incorrect.", "Неверный адрес почты или пароль."],
  ["A password needs at least 8 characters.", "Пароль должен быть не короче 8 символов."],
  ["Nothing to change.", "Изменять нечего."],
  ["A reference code is required.", "Нужен номер заявки."],
  ["An invitation code is required.", "Нужен код приглашения."],
  // End of account calls and the session store
];

function buildDictionary(): ReadonlyMap<string, RuTranslation> {
  const map = new Map<string, RuTranslation>();
  for (const [key, value] of ruEntries) map.set(key, value);
  return map;
}

/** English source text → its Russian translation. */
export const ruDictionary: ReadonlyMap<string, RuTranslation> = buildDictionary();
