"""Interface texts, tips, campaign names and the terms and privacy texts of the sample content."""

# Identifier -> text per language, in the scene's slot order (resources/Quiz/UITextSlots.txt), then the
# identifiers other screens look up. Every campaign carries all of them; "gameNameTxt" is per campaign.
# Texts that follow a player name keep the shape the screens build: "opponentTurnText" comes right after the
# name, "opponentAnsweringText" and "campaignLoadedTxt" after a space.
UI_TEXTS = {
    "readPrivacyTxt": {
        "en": "I have read and accept the Terms of Use and the Privacy Policy.",
        "ar": "قرأت شروط الاستخدام وسياسة الخصوصية وأوافق عليها.",
        "ro": "Am citit și accept Termenii de utilizare și Politica de confidențialitate.",
        "bg": "Прочетох и приемам Условията за ползване и Политиката за поверителност."},
    "yourTurnText": {
        "en": "Your turn! Roll the die.", "ar": "دورك! ارمِ النرد.",
        "ro": "Rândul tău! Aruncă zarul.", "bg": "Твой ред е! Хвърли зара."},
    "opponentTurnText": {"en": "'s turn", "ar": " يلعب الآن", "ro": " este la rând", "bg": " е на ход"},
    "opponentAnsweringText": {
        "en": "is answering a question...", "ar": "يجيب عن سؤال...",
        "ro": "răspunde la o întrebare...", "bg": "отговаря на въпрос..."},
    "gameRoomLeftTxt": {"en": "Left the game", "ar": "غادر اللعبة", "ro": "A părăsit jocul", "bg": "Напусна играта"},
    "roomFullTxt": {
        "en": "This room is full. Join another room or create a new one!",
        "ar": "هذه الغرفة ممتلئة. انضم إلى غرفة أخرى أو أنشئ غرفة جديدة!",
        "ro": "Această cameră este plină. Intră în altă cameră sau creează una nouă!",
        "bg": "Тази стая е пълна. Влезте в друга стая или създайте нова!"},
    "fillAllRequiredFieldsTxt": {
        "en": "Please fill in all the required fields.", "ar": "يرجى ملء جميع الحقول المطلوبة.",
        "ro": "Te rugăm să completezi toate câmpurile obligatorii.",
        "bg": "Моля, попълнете всички задължителни полета."},
    "enterValidPlayersRoomLimitTxt": {
        "en": "The number of players must be from 1 to 4.", "ar": "يجب أن يكون عدد اللاعبين من 1 إلى 4.",
        "ro": "Numărul de jucători trebuie să fie între 1 și 4.", "bg": "Броят на играчите трябва да е от 1 до 4."},
    "pleaseWaitRoomJoiningTxt": {
        "en": "Joining the room, please wait...", "ar": "جارٍ الانضمام إلى الغرفة، يرجى الانتظار...",
        "ro": "Se intră în cameră, te rugăm să aștepți...", "bg": "Влизане в стаята, моля, изчакайте..."},
    "pleaseWaitRoomCreatingTxt": {
        "en": "Creating the room, please wait...", "ar": "جارٍ إنشاء الغرفة، يرجى الانتظار...",
        "ro": "Se creează camera, te rugăm să aștepți...", "bg": "Създаване на стаята, моля, изчакайте..."},
    "downloadingUpdatesText": {
        "en": "Checking for new content...", "ar": "جارٍ البحث عن محتوى جديد...",
        "ro": "Se caută conținut nou...", "bg": "Проверка за ново съдържание..."},
    "downldUITxt": {
        "en": "Downloading interface texts...", "ar": "جارٍ تنزيل نصوص الواجهة...",
        "ro": "Se descarcă textele interfeței...", "bg": "Изтегляне на текстовете на интерфейса..."},
    "downldCharacterTxt": {
        "en": "Downloading characters...", "ar": "جارٍ تنزيل الشخصيات...",
        "ro": "Se descarcă personajele...", "bg": "Изтегляне на героите..."},
    "downldTipsTxt": {
        "en": "Downloading tips...", "ar": "جارٍ تنزيل النصائح...",
        "ro": "Se descarcă sfaturile...", "bg": "Изтегляне на съветите..."},
    "downldQuestionsTxt": {
        "en": "Downloading questions, pictures and videos...", "ar": "جارٍ تنزيل الأسئلة والصور ومقاطع الفيديو...",
        "ro": "Se descarcă întrebările, imaginile și videoclipurile...",
        "bg": "Изтегляне на въпросите, изображенията и видеоклиповете..."},
    "downldUIImagesTxt": {
        "en": "Downloading screen pictures...", "ar": "جارٍ تنزيل صور الشاشات...",
        "ro": "Se descarcă imaginile ecranelor...", "bg": "Изтегляне на изображенията на екраните..."},
    "downldFinishedTxt": {
        "en": "Download finished.", "ar": "اكتمل التنزيل.",
        "ro": "Descărcarea s-a încheiat.", "bg": "Изтеглянето завърши."},
    "downloadCompletePopupTxt": {
        "en": "New content has been downloaded. Restart the game to use it.",
        "ar": "تم تنزيل محتوى جديد. أعد تشغيل اللعبة لاستخدامه.",
        "ro": "A fost descărcat conținut nou. Repornește jocul pentru a-l folosi.",
        "bg": "Изтеглено е ново съдържание. Рестартирайте играта, за да го използвате."},
    "setDefaultDataPopupTxt": {
        "en": "The built-in content has been restored. Restart the game to use it.",
        "ar": "تمت استعادة المحتوى المدمج. أعد تشغيل اللعبة لاستخدامه.",
        "ro": "Conținutul inclus a fost restabilit. Repornește jocul pentru a-l folosi.",
        "bg": "Вграденото съдържание е възстановено. Рестартирайте играта, за да го използвате."},
    "updateFailedTxt": {
        "en": "The content update failed.", "ar": "فشل تحديث المحتوى.",
        "ro": "Actualizarea conținutului a eșuat.", "bg": "Актуализацията на съдържанието не бе успешна."},
    "downloadAgainTxt": {
        "en": "Please try downloading again later.", "ar": "يرجى محاولة التنزيل مرة أخرى لاحقاً.",
        "ro": "Te rugăm să încerci din nou descărcarea mai târziu.",
        "bg": "Моля, опитайте да изтеглите отново по-късно."},
    "campaignLoadedTxt": {
        "en": "is ready to play.", "ar": "جاهز للعب.", "ro": "este gata de joc.", "bg": "е готова за игра."},
    "quizExplanationTitleTxt": {"en": "Did you know?", "ar": "هل تعلم؟", "ro": "Știai?", "bg": "Знаете ли?"},
    "quizExplanationCloseTxt": {"en": "Close", "ar": "إغلاق", "ro": "Închide", "bg": "Затвори"},
    "regNamePlaceholderTxt": {"en": "Your name", "ar": "اسمك", "ro": "Numele tău", "bg": "Вашето име"},
    "regEmailPlaceholderTxt": {
        "en": "E-mail address", "ar": "البريد الإلكتروني", "ro": "Adresa de e-mail", "bg": "Имейл адрес"},
    "regDivisionPlaceholderTxt": {"en": "Division", "ar": "القسم", "ro": "Grupa", "bg": "Група"},
    "regSubmitBtnTxt": {"en": "Play", "ar": "العب", "ro": "Joacă", "bg": "Играй"},
    "roomListTitleTxt": {"en": "Rooms", "ar": "الغرف", "ro": "Camere", "bg": "Стаи"},
    "hostRoomBtnTxt": {"en": "Host a room", "ar": "أنشئ غرفة", "ro": "Creează o cameră", "bg": "Създай стая"},
    "joinRoomBtnTxt": {"en": "Join", "ar": "انضم", "ro": "Intră", "bg": "Влез"},
    "roomNamePlaceholderTxt": {"en": "Room name", "ar": "اسم الغرفة", "ro": "Numele camerei", "bg": "Име на стаята"},
    "roomLimitPlaceholderTxt": {
        "en": "Players (1-4)", "ar": "اللاعبون (1-4)", "ro": "Jucători (1-4)", "bg": "Играчи (1-4)"},
    "waitingRoomTitleTxt": {
        "en": "Waiting for players", "ar": "في انتظار اللاعبين", "ro": "Se așteaptă jucătorii",
        "bg": "Изчакване на играчите"},
    "startGameBtnTxt": {"en": "Start", "ar": "ابدأ", "ro": "Începe", "bg": "Започни"},
    "leaveRoomBtnTxt": {"en": "Leave", "ar": "غادر", "ro": "Ieși", "bg": "Излез"},
    "playersPanelTitleTxt": {"en": "Players", "ar": "اللاعبون", "ro": "Jucători", "bg": "Играчи"},
    "leaderboardTitleTxt": {
        "en": "Final scores", "ar": "النتائج النهائية", "ro": "Scorurile finale", "bg": "Крайни резултати"},
    "shareBtnTxt": {"en": "Share", "ar": "مشاركة", "ro": "Distribuie", "bg": "Сподели"},
    "quitBtnTxt": {"en": "Quit", "ar": "خروج", "ro": "Ieșire", "bg": "Изход"},
    "restartBtnTxt": {"en": "Restart", "ar": "إعادة التشغيل", "ro": "Repornește", "bg": "Рестартирай"},
    "retryBtnTxt": {"en": "Retry", "ar": "إعادة المحاولة", "ro": "Reîncearcă", "bg": "Опитай отново"},
    "settingsTitleTxt": {"en": "Settings", "ar": "الإعدادات", "ro": "Setări", "bg": "Настройки"},
    "campaignLabelTxt": {"en": "Campaign", "ar": "الحملة", "ro": "Campanie", "bg": "Кампания"},
    "languageLabelTxt": {"en": "Language", "ar": "اللغة", "ro": "Limbă", "bg": "Език"},
    "chatTitleTxt": {"en": "Chat", "ar": "الدردشة", "ro": "Chat", "bg": "Чат"},
    "chatInputPlaceholderTxt": {
        "en": "Type a message...", "ar": "اكتب رسالة...", "ro": "Scrie un mesaj...", "bg": "Напишете съобщение..."},
    "chatSendBtnTxt": {"en": "Send", "ar": "إرسال", "ro": "Trimite", "bg": "Изпрати"},
    "regHeadingTxt": {
        "en": "Register to play", "ar": "سجّل لتلعب", "ro": "Înregistrează-te ca să joci",
        "bg": "Регистрирай се, за да играеш"},
    "invalidEmailTxt": {
        "en": "Please enter a valid e-mail address", "ar": "يرجى إدخال بريد إلكتروني صحيح",
        "ro": "Te rugăm să introduci o adresă de e-mail validă", "bg": "Моля, въведете валиден имейл адрес"},
    "termsOfUseBtnTxt": {
        "en": "Terms of use", "ar": "شروط الاستخدام", "ro": "Termeni de utilizare", "bg": "Условия за ползване"},
    "privacyPolicyBtnTxt": {
        "en": "Privacy policy", "ar": "سياسة الخصوصية", "ro": "Politica de confidențialitate",
        "bg": "Политика за поверителност"},
    "dataMissingAlertTxt": {
        "en": "The game content is missing. Please update it from the settings.",
        "ar": "محتوى اللعبة مفقود. يرجى تحديثه من الإعدادات.",
        "ro": "Conținutul jocului lipsește. Actualizează-l din setări.",
        "bg": "Съдържанието на играта липсва. Моля, обновете го от настройките."},
    "regFillOfferTxt": {
        "en": "Fill in the form with your last registration?", "ar": "هل تريد ملء النموذج ببيانات تسجيلك الأخير؟",
        "ro": "Completezi formularul cu ultima ta înregistrare?",
        "bg": "Да попълним ли формуляра с последната ви регистрация?"},
    "yesBtnTxt": {"en": "Yes", "ar": "نعم", "ro": "Da", "bg": "Да"},
    "noBtnTxt": {"en": "No", "ar": "لا", "ro": "Nu", "bg": "Не"},
    "playOnlineTitleTxt": {"en": "Play online", "ar": "العب عبر الإنترنت", "ro": "Joacă online", "bg": "Играй онлайн"},
    "joinListBtnTxt": {"en": "Join a room", "ar": "انضم إلى غرفة", "ro": "Intră într-o cameră", "bg": "Влез в стая"},
    "backBtnTxt": {"en": "Back", "ar": "رجوع", "ro": "Înapoi", "bg": "Назад"},
    "createRoomBtnTxt": {"en": "Create room", "ar": "أنشئ الغرفة", "ro": "Creează camera", "bg": "Създай стаята"},
    "roomListEmptyTxt": {
        "en": "Rooms waiting for players appear here.", "ar": "تظهر هنا الغرف التي تنتظر اللاعبين.",
        "ro": "Aici apar camerele care așteaptă jucători.", "bg": "Тук се показват стаите, които чакат играчи."},
    "countdownLabelTxt": {
        "en": "The game starts when the countdown ends", "ar": "تبدأ اللعبة عند انتهاء العد التنازلي",
        "ro": "Jocul începe când se termină numărătoarea inversă",
        "bg": "Играта започва, когато обратното броене свърши"},
    "askStartGameTxt": {
        "en": "Time is up. Start the game now, or wait longer for more players?",
        "ar": "انتهى الوقت. هل تبدأ اللعبة الآن أم تنتظر مزيدًا من اللاعبين؟",
        "ro": "Timpul a expirat. Începi jocul acum sau mai aștepți jucători?",
        "bg": "Времето изтече. Да започне ли играта сега, или да изчакаме още играчи?"},
    "startNowBtnTxt": {"en": "Start now", "ar": "ابدأ الآن", "ro": "Începe acum", "bg": "Започни сега"},
    "waitMoreBtnTxt": {"en": "Wait longer", "ar": "انتظر أكثر", "ro": "Mai așteaptă", "bg": "Изчакай още"},
    "connectionLostTxt": {
        "en": "The connection to the game service was lost.", "ar": "انقطع الاتصال بخدمة اللعبة.",
        "ro": "Conexiunea cu serviciul de joc s-a pierdut.", "bg": "Връзката с услугата на играта беше прекъсната."},
    "reconnectBtnTxt": {"en": "Reconnect", "ar": "أعد الاتصال", "ro": "Reconectează", "bg": "Свържи се отново"},
    "closeBtnTxt": {"en": "Close", "ar": "إغلاق", "ro": "Închide", "bg": "Затвори"},
    "rulesBtnTxt": {"en": "Rules", "ar": "القواعد", "ro": "Reguli", "bg": "Правила"},
    "rulesTitleTxt": {"en": "How to play", "ar": "طريقة اللعب", "ro": "Cum se joacă", "bg": "Как се играе"},
    "rulesBodyTxt": {
        "en": "Roll the die: a six brings your pin out of its home.\n"
              "Every move must be earned: answer the question of the drawn category.\n"
              "After a correct answer tap your pin to move it.\n"
              "A ladder lifts your pin, a snake head drops it.\n"
              "Land exactly on the last block to finish. The fewer finished before you, the more your quiz score "
              "counts.",
        "ar": "ارمِ النرد: الستة تُخرج قطعتك من بيتها.\n"
              "كل حركة تُكتسب: أجب عن سؤال الفئة المسحوبة.\n"
              "بعد الإجابة الصحيحة المس قطعتك لتحريكها.\n"
              "السلم يرفع قطعتك ورأس الثعبان يُنزلها.\n"
              "قف تمامًا على المربع الأخير لتنهي. كلما قلّ عدد من أنهوا قبلك زادت قيمة نتيجتك في المسابقة.",
        "ro": "Aruncă zarul: un șase îți scoate pionul din casă.\n"
              "Fiecare mutare trebuie câștigată: răspunde la întrebarea categoriei extrase.\n"
              "După un răspuns corect, atinge pionul ca să-l muți.\n"
              "O scară îți urcă pionul, un cap de șarpe îl coboară.\n"
              "Ajunge exact pe ultimul bloc ca să termini. Cu cât au terminat mai puțini înaintea ta, cu atât "
              "contează mai mult scorul tău la test.",
        "bg": "Хвърли зара: шестица извежда пионката ти от дома.\n"
              "Всеки ход трябва да се заслужи: отговори на въпроса от изтеглената категория.\n"
              "След верен отговор докосни пионката си, за да я преместиш.\n"
              "Стълба изкачва пионката ти, глава на змия я сваля.\n"
              "Стъпи точно на последното поле, за да завършиш. Колкото по-малко са завършили преди теб, толкова "
              "повече тежи резултатът ти от викторината."},
    "gotItBtnTxt": {"en": "Got it", "ar": "فهمت", "ro": "Am înțeles", "bg": "Разбрах"},
    "playAgainBtnTxt": {"en": "Play again", "ar": "العب مجددًا", "ro": "Joacă din nou", "bg": "Играй отново"},
    "updateContentBtnTxt": {
        "en": "Update content", "ar": "تحديث المحتوى", "ro": "Actualizează conținutul",
        "bg": "Обнови съдържанието"},
    "changeContentBtnTxt": {
        "en": "Change content", "ar": "تغيير المحتوى", "ro": "Schimbă conținutul", "bg": "Смени съдържанието"},
    "downloadNewestBtnTxt": {
        "en": "Download newest content", "ar": "تنزيل أحدث محتوى", "ro": "Descarcă cel mai nou conținut",
        "bg": "Изтегли най-новото съдържание"},
    "connectingToServerTxt": {
        "en": "Connecting to server...", "ar": "جارٍ الاتصال بالخادم...", "ro": "Se conectează la server...",
        "bg": "Свързване със сървъра..."},
    "downloadingContentTitleTxt": {
        "en": "Downloading new content", "ar": "جارٍ تنزيل محتوى جديد", "ro": "Se descarcă conținut nou",
        "bg": "Изтегляне на ново съдържание"},
    "downloadRestartHintTxt": {
        "en": "The game restarts once the content is in place.", "ar": "تُعاد اللعبة بعد اكتمال المحتوى.",
        "ro": "Jocul repornește după ce conținutul este pregătit.",
        "bg": "Играта се рестартира, щом съдържанието е готово."},
    "downloadConfirmTxt": {
        "en": "Download the newest content now? The game restarts when it is in place.",
        "ar": "هل تريد تنزيل أحدث محتوى الآن؟ تُعاد اللعبة بعد اكتماله.",
        "ro": "Descarci acum cel mai nou conținut? Jocul repornește după ce este pregătit.",
        "bg": "Да изтеглим ли най-новото съдържание сега? Играта се рестартира, щом е готово."},
    "downloadBtnTxt": {"en": "Download", "ar": "تنزيل", "ro": "Descarcă", "bg": "Изтегли"},
    "notNowBtnTxt": {"en": "Not now", "ar": "ليس الآن", "ro": "Nu acum", "bg": "Не сега"},
    "preparingContentTxt": {
        "en": "Preparing content...", "ar": "جارٍ تجهيز المحتوى...", "ro": "Se pregătește conținutul...",
        "bg": "Подготовка на съдържанието..."},
    "noInternetTitleTxt": {
        "en": "No internet connection", "ar": "لا يوجد اتصال بالإنترنت", "ro": "Nu există conexiune la internet",
        "bg": "Няма връзка с интернет"},
    "noInternetTxt": {
        "en": "Please check your internet connection and try again.",
        "ar": "يرجى التحقق من اتصالك بالإنترنت والمحاولة مرة أخرى.",
        "ro": "Verifică-ți conexiunea la internet și încearcă din nou.",
        "bg": "Моля, проверете връзката си с интернет и опитайте отново."},
    "roomConnectionLostTxt": {
        "en": "The connection to the room was lost.", "ar": "انقطع الاتصال بالغرفة.",
        "ro": "Conexiunea cu camera s-a pierdut.", "bg": "Връзката със стаята беше прекъсната."},
    "waitingForConnectionTxt": {
        "en": "Connecting to the game service...", "ar": "جارٍ الاتصال بخدمة اللعبة...",
        "ro": "Se conectează la serviciul de joc...", "bg": "Свързване с услугата на играта..."},
    "headsetNoteTxt": {
        "en": "Use a headset for voice chat: without one, the others hear themselves through your speaker.",
        "ar": "استخدم سماعة رأس للدردشة الصوتية: بدونها يسمع الآخرون أنفسهم عبر مكبر الصوت لديك.",
        "ro": "Folosește căști pentru chatul vocal: fără ele, ceilalți se aud pe ei înșiși prin difuzorul tău.",
        "bg": "Използвайте слушалки за гласовия чат: без тях другите се чуват през вашия високоговорител."},
    # Looked up by other screens; not slots of the current scene.
    "GameLeftTxt": {
        "en": "A player has left the game.", "ar": "غادر أحد اللاعبين اللعبة.",
        "ro": "Un jucător a părăsit jocul.", "bg": "Един играч напусна играта."},
    "miniChatPopupTxt": {"en": "New message", "ar": "رسالة جديدة", "ro": "Mesaj nou", "bg": "Ново съобщение"},
}

# Campaign names and descriptions per language; the name is also the campaign's "gameNameTxt".
CAMPAIGN_TITLES = {
    "harbor-works": {
        "en": ("Harbor Works", "A small quiz for teams."),
        "ar": ("أعمال الميناء", "مسابقة صغيرة للفرق.")},
    "glimmerkin-quest": {
        "en": ("Glimmerkin Quest", "Six worlds, one race."),
        "ar": ("رحلة غليمركين", "ستة عوالم وسباق واحد."),
        "ro": ("Aventura Glimmerkin", "Șase lumi, o singură cursă.")},
    "lantern-trail": {
        "en": ("Lantern Trail", "A short walk under the stars.")},
    "brightwater": {
        "ar": ("برايت ووتر", "أسئلة عن الفضاء والبحر وما بينهما."),
        "en": ("Brightwater", "Questions about space, the sea and everything between."),
        "bg": ("Брайтуотър", "Въпроси за космоса, морето и всичко между тях.")},
}

TEXT_TIPS = {
    "glimmerkin-quest": [
        {"en": "Read every answer first.", "ar": "اقرأ كل الإجابات أولاً.",
         "ro": "Citește mai întâi toate răspunsurile."},
        {"en": "Correct answers move you forward on the board.", "ar": "الإجابات الصحيحة تقدّمك على اللوحة.",
         "ro": "Răspunsurile corecte te duc înainte pe tablă."},
        {"en": "Each category has its own colour.", "ar": "لكل فئة لونها الخاص.",
         "ro": "Fiecare categorie are culoarea ei."},
    ],
    "harbor-works": [
        {"en": "Work together as a team.", "ar": "اعملوا معاً كفريق واحد."},
    ],
    "lantern-trail": [],
    "brightwater": [],
}

TERMS = {
    "en": """Terms of Use

zorvik is a quiz board game for friends, families and teams. This sample content was written for the game's local content service and may be used freely for testing.

Play fairly and be kind to the other players. Do not use the chat to insult, threaten or annoy anyone.

The questions are written with care, but mistakes can happen. The answers in the game are not professional advice.

The operator of a game server may change or remove the content at any time.
""",
    "ar": """شروط الاستخدام

zorvik لعبة مسابقات على لوحة للأصدقاء والعائلات والفرق. كُتب هذا المحتوى النموذجي لخدمة المحتوى المحلية في اللعبة، ويمكن استخدامه بحرية للاختبار.

العب بإنصاف وكن لطيفاً مع اللاعبين الآخرين. لا تستخدم الدردشة لإهانة أحد أو تهديده أو إزعاجه.

كُتبت الأسئلة بعناية، لكن الأخطاء ممكنة. الإجابات في اللعبة ليست نصيحة مهنية.

يمكن لمشغّل خادم اللعبة تغيير المحتوى أو حذفه في أي وقت.
""",
    "bg": """Условия за ползване

zorvik е игра с въпроси на табло за приятели, семейства и отбори. Това примерно съдържание е написано за локалната услуга за съдържание на играта и може да се използва свободно за тестове.

Играйте честно и бъдете любезни към другите играчи. Не използвайте чата, за да обиждате, заплашвате или дразните някого.

Въпросите са написани внимателно, но са възможни грешки. Отговорите в играта не са професионален съвет.

Операторът на сървъра на играта може да промени или премахне съдържанието по всяко време.
""",
    "ro": """Termeni de utilizare

zorvik este un joc de întrebări pe tablă pentru prieteni, familii și echipe. Acest conținut de exemplu a fost scris pentru serviciul local de conținut al jocului și poate fi folosit liber pentru teste.

Joacă cinstit și fii amabil cu ceilalți jucători. Nu folosi chatul pentru a insulta, a amenința sau a deranja pe cineva.

Întrebările sunt scrise cu grijă, dar pot apărea greșeli. Răspunsurile din joc nu sunt sfaturi profesionale.

Operatorul unui server de joc poate schimba sau elimina conținutul oricând.
""",
    "ru": """Условия использования

zorvik — это настольная игра-викторина для друзей, семей и команд. Этот пример содержимого написан для локальной службы содержимого игры, и его можно свободно использовать для тестов.

Играйте честно и будьте вежливы с другими игроками. Не используйте чат, чтобы оскорблять, угрожать или раздражать кого-либо.

Вопросы написаны внимательно, но ошибки возможны. Ответы в игре не являются профессиональным советом.

Оператор игрового сервера может изменить или удалить содержимое в любое время.
""",
}

PRIVACY = {
    "en": """Privacy Policy

When a game ends, the game sends a game report to the content service it is set up to use. The report holds the players' names, e-mail addresses, ages and divisions as they were entered, and their answers and scores.

The report is stored on the computer that runs that service. The game sends it to no one else and shows no advertising.

If a report cannot be sent, the game keeps a copy in its data folder on the device.

To see or delete your data, ask the operator of your game server.
""",
    "ar": """سياسة الخصوصية

عندما تنتهي اللعبة، ترسل اللعبة تقريراً عنها إلى خدمة المحتوى التي أُعدّت لاستخدامها. يحتوي التقرير على أسماء اللاعبين وعناوين بريدهم الإلكتروني وأعمارهم وأقسامهم كما أُدخلت، وعلى إجاباتهم ونتائجهم.

يُحفظ التقرير على الحاسوب الذي يشغّل تلك الخدمة. لا ترسله اللعبة إلى أي جهة أخرى، ولا تعرض أي إعلانات.

إذا تعذّر إرسال التقرير، تحتفظ اللعبة بنسخة منه في مجلد بياناتها على الجهاز.

لرؤية بياناتك أو حذفها، اطلب ذلك من مشغّل خادم اللعبة.
""",
    "bg": """Политика за поверителност

Когато една игра приключи, играта изпраща отчет за нея до услугата за съдържание, която е настроена да използва. Отчетът съдържа имената, имейл адресите, възрастта и групите на играчите, както са въведени, както и техните отговори и резултати.

Отчетът се пази на компютъра, на който работи тази услуга. Играта не го изпраща на никого другиго и не показва реклами.

Ако отчетът не може да бъде изпратен, играта пази копие в папката си с данни на устройството.

За да видите или изтриете данните си, обърнете се към оператора на сървъра на играта.
""",
    "ro": """Politica de confidențialitate

Când se termină un joc, jocul trimite un raport al jocului către serviciul de conținut pe care este configurat să îl folosească. Raportul conține numele, adresele de e-mail, vârstele și grupele jucătorilor, așa cum au fost introduse, precum și răspunsurile și punctajele lor.

Raportul este păstrat pe calculatorul care rulează acel serviciu. Jocul nu îl trimite nimănui altcuiva și nu afișează reclame.

Dacă un raport nu poate fi trimis, jocul păstrează o copie în dosarul său de date de pe dispozitiv.

Pentru a-ți vedea sau șterge datele, adresează-te operatorului serverului de joc.
""",
    "ru": """Политика конфиденциальности

Когда игра заканчивается, игра отправляет отчёт о ней в службу содержимого, которую она настроена использовать. Отчёт содержит имена, адреса электронной почты, возраст и группы игроков в том виде, в котором они были введены, а также их ответы и очки.

Отчёт хранится на компьютере, на котором работает эта служба. Игра не отправляет его никому другому и не показывает рекламу.

Если отчёт не удаётся отправить, игра сохраняет копию в своей папке данных на устройстве.

Чтобы посмотреть или удалить свои данные, обратитесь к оператору игрового сервера.
""",
}

# Short spoken words for the voice-over clips, per language; pitch tells the bundles apart.
VOICE_WORDS = {
    "en": {"correct-1": "Correct", "correct-2": "Well done", "wrong-1": "Oh no", "perfect-1": "Perfect",
           "okay-1": "Good", "badly-1": "Try again", "comeback-1": "Yes", "start-1": "Go"},
    "ar": {"correct-1": "صحيح", "correct-2": "أحسنت", "wrong-1": "خطأ", "perfect-1": "ممتاز",
           "okay-1": "جيد", "badly-1": "حاول", "comeback-1": "نعم", "start-1": "هيا"},
    "ro": {"correct-1": "Corect", "correct-2": "Bravo", "wrong-1": "Greșit", "perfect-1": "Perfect",
           "okay-1": "Bine", "badly-1": "Mai încearcă", "comeback-1": "Da", "start-1": "Start"},
    "bg": {"correct-1": "Вярно", "correct-2": "Браво", "wrong-1": "Грешно", "perfect-1": "Отлично",
           "okay-1": "Добре", "badly-1": "Опитай пак", "comeback-1": "Да", "start-1": "Старт"},
}
VOICE_PITCH = {"en": 30, "ar": 50, "ro": 70, "bg": 90}
# Clip length per language in seconds, so a test can also tell the bundles apart by length.
VOICE_SECONDS = {"en": 0.30, "ar": 0.35, "ro": 0.40, "bg": 0.45}
