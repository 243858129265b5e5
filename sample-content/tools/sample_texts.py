"""Interface texts, tips, campaign names and the terms and privacy texts of the sample content."""

# Identifier -> text per language. Every campaign carries all of them; "gameNameTxt" is per campaign.
UI_TEXTS = {
    "downloadingUpdatesText": {
        "en": "Downloading updates...", "ar": "جارٍ تنزيل التحديثات...",
        "ro": "Se descarcă actualizările...", "bg": "Изтегляне на актуализации..."},
    "downldUITxt": {
        "en": "Downloading interface texts...", "ar": "جارٍ تنزيل نصوص الواجهة...",
        "ro": "Se descarcă textele interfeței...", "bg": "Изтегляне на текстовете на интерфейса..."},
    "downldCharacterTxt": {
        "en": "Downloading categories...", "ar": "جارٍ تنزيل الفئات...",
        "ro": "Se descarcă categoriile...", "bg": "Изтегляне на категориите..."},
    "downldTipsTxt": {
        "en": "Downloading tips...", "ar": "جارٍ تنزيل النصائح...",
        "ro": "Se descarcă sfaturile...", "bg": "Изтегляне на съветите..."},
    "downldQuestionsTxt": {
        "en": "Downloading questions...", "ar": "جارٍ تنزيل الأسئلة...",
        "ro": "Se descarcă întrebările...", "bg": "Изтегляне на въпросите..."},
    "downldUIImagesTxt": {
        "en": "Downloading pictures and videos...", "ar": "جارٍ تنزيل الصور ومقاطع الفيديو...",
        "ro": "Se descarcă imaginile și videoclipurile...", "bg": "Изтегляне на изображенията и видеоклиповете..."},
    "downldFinishedTxt": {
        "en": "Download finished.", "ar": "اكتمل التنزيل.",
        "ro": "Descărcarea s-a încheiat.", "bg": "Изтеглянето завърши."},
    "downloadCompletePopupTxt": {
        "en": "The new content is ready. Restart to use it.", "ar": "المحتوى الجديد جاهز. أعد التشغيل لاستخدامه.",
        "ro": "Conținutul nou este gata. Repornește pentru a-l folosi.",
        "bg": "Новото съдържание е готово. Рестартирайте, за да го използвате."},
    "setDefaultDataPopupTxt": {
        "en": "Return to the built-in content?", "ar": "هل تريد العودة إلى المحتوى المدمج؟",
        "ro": "Revii la conținutul inclus?", "bg": "Да се върнете ли към вграденото съдържание?"},
    "updateFailedTxt": {
        "en": "The update failed. Please try again later.", "ar": "فشل التحديث. يرجى المحاولة لاحقاً.",
        "ro": "Actualizarea a eșuat. Încearcă din nou mai târziu.",
        "bg": "Актуализацията не бе успешна. Моля, опитайте отново по-късно."},
    "downloadAgainTxt": {
        "en": "Download again", "ar": "التنزيل مرة أخرى", "ro": "Descarcă din nou", "bg": "Изтегли отново"},
    "campaignLoadedTxt": {
        "en": "is loaded.", "ar": "تم تحميله.", "ro": "a fost încărcat.", "bg": "е зареден."},
    "readPrivacyTxt": {
        "en": "I have read and accept the terms of use and the privacy policy.",
        "ar": "قرأت شروط الاستخدام وسياسة الخصوصية وأوافق عليها.",
        "ro": "Am citit și accept termenii de utilizare și politica de confidențialitate.",
        "bg": "Прочетох и приемам условията за ползване и политиката за поверителност."},
    "yourTurnText": {"en": "Your turn!", "ar": "دورك!", "ro": "Rândul tău!", "bg": "Твой ред е!"},
    "opponentTurnText": {
        "en": "Opponent's turn", "ar": "دور المنافس", "ro": "Rândul adversarului", "bg": "Ред е на противника"},
    "opponentAnsweringText": {
        "en": "Your opponent is answering...", "ar": "المنافس يجيب...",
        "ro": "Adversarul răspunde...", "bg": "Противникът отговаря..."},
    "GameLeftTxt": {
        "en": "A player has left the game.", "ar": "غادر أحد اللاعبين اللعبة.",
        "ro": "Un jucător a părăsit jocul.", "bg": "Един играч напусна играта."},
    "gameRoomLeftTxt": {
        "en": "A player has left the room.", "ar": "غادر أحد اللاعبين الغرفة.",
        "ro": "Un jucător a părăsit camera.", "bg": "Един играч напусна стаята."},
    "roomFullTxt": {
        "en": "This room is full.", "ar": "هذه الغرفة ممتلئة.",
        "ro": "Această cameră este plină.", "bg": "Тази стая е пълна."},
    "pleaseWaitRoomJoiningTxt": {
        "en": "Please wait, joining the room...", "ar": "يرجى الانتظار، جارٍ الانضمام إلى الغرفة...",
        "ro": "Te rugăm să aștepți, intri în cameră...", "bg": "Моля, изчакайте, влизане в стаята..."},
    "pleaseWaitRoomCreatingTxt": {
        "en": "Please wait, creating the room...", "ar": "يرجى الانتظار، جارٍ إنشاء الغرفة...",
        "ro": "Te rugăm să aștepți, se creează camera...", "bg": "Моля, изчакайте, създаване на стаята..."},
    "fillAllRequiredFieldsTxt": {
        "en": "Please fill in all required fields.", "ar": "يرجى ملء جميع الحقول المطلوبة.",
        "ro": "Te rugăm să completezi toate câmpurile obligatorii.",
        "bg": "Моля, попълнете всички задължителни полета."},
    "enterValidPlayersRoomLimitTxt": {
        "en": "Please enter a valid number of players.", "ar": "يرجى إدخال عدد صحيح من اللاعبين.",
        "ro": "Te rugăm să introduci un număr valid de jucători.", "bg": "Моля, въведете валиден брой играчи."},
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
