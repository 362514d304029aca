/*
 * Picks one of two fixed notice texts by language code and returns it as a string of its own. The
 * table's first row doubles as the fallback, so a lookup has no failure case.
 */
#include "voice/notices.h"

#include <array>
#include <utility>

namespace bh {

namespace {

// Rows are filled by position and both texts have the same type, so swapping them compiles but
// shows the wrong notice.
struct noticeText {
  std::string_view lang, unwritable, blocked;
};

// English must stay first. The size has to match the rows: a surplus row would have an empty code
// and empty texts, and an empty lang would pick it.
constexpr std::array<noticeText, 8> kNotices = {{
    {"en", "Other programs' volume is not lowered while someone speaks: the list of lowered levels cannot be saved.",
     "Your push-to-talk and other keys do not work while a program run as administrator is in front."},
    {"ro", "Volumul altor programe nu este redus cât vorbește cineva: lista nivelurilor reduse nu poate fi salvată.",
     "Tastele tale (apasă și vorbește și celelalte) nu funcționează cât timp în față e un program pornit ca administrator."},
    {"bg", "Звукът на другите програми не се намалява, докато някой говори: списъкът с намалените нива не може да се запише.",
     "Клавишите ти (натисни и говори и другите) не работят, докато отпред е програма, пусната като администратор."},
    {"de", "Die Lautstärke anderer Programme wird beim Sprechen nicht gesenkt: Die Liste der gesenkten Pegel kann nicht gespeichert werden.",
     "Deine Push-to-Talk- und anderen Tasten wirken nicht, solange ein als Administrator gestartetes Programm im Vordergrund ist."},
    {"es", "El volumen de otros programas no se baja mientras alguien habla: no se puede guardar la lista de niveles bajados.",
     "Tus teclas de pulsar para hablar y las demás no funcionan mientras haya delante un programa ejecutado como administrador."},
    {"fr", "Le volume des autres programmes n'est pas baissé quand quelqu'un parle : la liste des niveaux baissés ne peut pas être enregistrée.",
     "Tes touches (appuyer pour parler et les autres) ne marchent pas tant qu'un programme lancé en administrateur est au premier plan."},
    {"hi", "किसी के बोलते समय दूसरे प्रोग्रामों की आवाज़ कम नहीं की जा रही: कम किए गए स्तरों की सूची सहेजी नहीं जा सकती।",
     "जब तक सामने व्यवस्थापक के रूप में चलाया गया कोई प्रोग्राम है, आपकी पुश-टू-टॉक और अन्य कुंजियाँ काम नहीं करतीं।"},
    {"it", "Il volume degli altri programmi non viene abbassato mentre qualcuno parla: l'elenco dei livelli abbassati non può essere salvato.",
     "I tuoi tasti (premi per parlare e gli altri) non funzionano finché in primo piano c'è un programma avviato come amministratore."},
}};

}  // namespace

std::string voiceNotice(std::string_view lang, voiceNoticeKind kind) {
  const noticeText* pick = &kNotices[0];
  // The match is exact: "de" finds the German row, while "DE" or "de-DE" keeps English.
  for (const auto& t : kNotices)
    if (t.lang == lang) pick = &t;
  // Every kind but journalUnwritable gets the keys text, so a new kind needs its own case here.
  return std::string(kind == voiceNoticeKind::journalUnwritable ? pick->unwritable : pick->blocked);
}

}  // namespace bh
