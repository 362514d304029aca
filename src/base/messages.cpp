/*
 * Holds user-facing texts in eight languages and finds them by language and key. A Windows
 * language id goes through langFromId to a two-letter code, and message then looks for the table
 * row with that code and the wanted key. Each code langFromId can return has rows here, and every
 * language has the same eleven keys, so a key from the table finds a text for any language id. The
 * table is constant and nothing here changes state, so the functions need no order of calls. A new
 * key needs a row in each language, because message does not fall back to another one.
 */
#include "base/messages.h"

namespace bh {

namespace {

// clang-format off
constexpr MessageText kTable[] = {
  {"ro", "tray", "Rulează în continuare aici, lângă ceas. Te poate suna oricine și primești mesajele. Ieși din meniul iconiței (clic dreapta)."},
  {"ro", "t-open", "Deschide Brenthollow"},
  {"ro", "t-quit", "Ieși din Brenthollow"},
  {"ro", "nobrowser", "Brenthollow are nevoie de Microsoft Edge sau Google Chrome pe acest calculator.\n\nInstalează unul dintre ele și pornește din nou aplicația."},
  {"ro", "ask", "Dezinstalezi Brenthollow de pe acest calculator?\n\nServerele salvate și setările aplicației vor fi șterse."},
  {"ro", "done", "Brenthollow a fost dezinstalat."},
  {"ro", "unfail", "Brenthollow nu a putut fi dezinstalat complet:\n\n"},
  {"ro", "lowered", "Aceste programe nu rulau, așa că volumul lor nu a putut fi readus. Poate fi încă mai mic când pornesc data viitoare:"},
  {"ro", "fail", "Aplicația nu a putut fi instalată în folderul tău de aplicații:\n\n"},
  {"ro", "n-duck", "Volumul altor programe nu este redus cât vorbește cineva: lista nivelurilor reduse nu poate fi salvată."},
  {"ro", "n-keys", "Tastele tale (apasă și vorbește și celelalte) nu funcționează cât timp în față e un program pornit ca administrator."},

  {"en", "tray", "Still running here, next to the clock. Anyone can call you and you get your messages. Quit from the icon menu (right-click)."},
  {"en", "t-open", "Open Brenthollow"},
  {"en", "t-quit", "Quit Brenthollow"},
  {"en", "nobrowser", "Brenthollow needs Microsoft Edge or Google Chrome on this computer.\n\nInstall one of them and start the app again."},
  {"en", "ask", "Uninstall Brenthollow from this computer?\n\nYour saved servers and app settings will be deleted."},
  {"en", "done", "Brenthollow has been uninstalled."},
  {"en", "unfail", "Brenthollow could not be fully uninstalled:\n\n"},
  {"en", "lowered", "These programs were not running, so their volume could not be put back. It may still be lower when they start next:"},
  {"en", "fail", "The app could not be installed in your apps folder:\n\n"},
  {"en", "n-duck", "Other programs' volume is not lowered while someone speaks: the list of lowered levels cannot be saved."},
  {"en", "n-keys", "Your push-to-talk and other keys do not work while a program run as administrator is in front."},

  {"bg", "tray", "Продължава да работи тук, до часовника. Всеки може да ти се обади и получаваш съобщенията си. Излез от менюто на иконата (десен клик)."},
  {"bg", "t-open", "Отвори Brenthollow"},
  {"bg", "t-quit", "Изход от Brenthollow"},
  {"bg", "nobrowser", "Brenthollow се нуждае от Microsoft Edge или Google Chrome на този компютър.\n\nИнсталирай един от тях и стартирай приложението отново."},
  {"bg", "ask", "Да деинсталирам ли Brenthollow от този компютър?\n\nЗапазените сървъри и настройките на приложението ще бъдат изтрити."},
  {"bg", "done", "Brenthollow беше деинсталиран."},
  {"bg", "unfail", "Brenthollow не можа да бъде деинсталиран напълно:\n\n"},
  {"bg", "lowered", "Тези програми не работеха, затова звукът им не можа да бъде върнат. Може още да е по-тих, когато се стартират следващия път:"},
  {"bg", "fail", "Приложението не можа да се инсталира в папката ти с приложения:\n\n"},
  {"bg", "n-duck", "Звукът на другите програми не се намалява, докато някой говори: списъкът с намалените нива не може да се запише."},
  {"bg", "n-keys", "Клавишите ти (натисни и говори и другите) не работят, докато отпред е програма, пусната като администратор."},

  {"de", "tray", "Läuft hier neben der Uhr weiter. Jeder kann dich anrufen und du bekommst deine Nachrichten. Beenden über das Symbolmenü (Rechtsklick)."},
  {"de", "t-open", "Brenthollow öffnen"},
  {"de", "t-quit", "Brenthollow beenden"},
  {"de", "nobrowser", "Brenthollow benötigt Microsoft Edge oder Google Chrome auf diesem Computer.\n\nInstalliere einen davon und starte die App erneut."},
  {"de", "ask", "Brenthollow von diesem Computer deinstallieren?\n\nGespeicherte Server und App-Einstellungen werden gelöscht."},
  {"de", "done", "Brenthollow wurde deinstalliert."},
  {"de", "unfail", "Brenthollow konnte nicht vollständig deinstalliert werden:\n\n"},
  {"de", "lowered", "Diese Programme liefen nicht, daher konnte ihre Lautstärke nicht zurückgesetzt werden. Sie kann beim nächsten Start noch gesenkt sein:"},
  {"de", "fail", "Die App konnte nicht in deinem App-Ordner installiert werden:\n\n"},
  {"de", "n-duck", "Die Lautstärke anderer Programme wird beim Sprechen nicht gesenkt: Die Liste der gesenkten Pegel kann nicht gespeichert werden."},
  {"de", "n-keys", "Deine Push-to-Talk- und anderen Tasten wirken nicht, solange ein als Administrator gestartetes Programm im Vordergrund ist."},

  {"es", "tray", "Sigue funcionando aquí, junto al reloj. Cualquiera puede llamarte y recibes tus mensajes. Sal desde el menú del icono (clic derecho)."},
  {"es", "t-open", "Abrir Brenthollow"},
  {"es", "t-quit", "Salir de Brenthollow"},
  {"es", "nobrowser", "Brenthollow necesita Microsoft Edge o Google Chrome en este ordenador.\n\nInstala uno de ellos y vuelve a abrir la aplicación."},
  {"es", "ask", "¿Desinstalar Brenthollow de este ordenador?\n\nSe borrarán los servidores guardados y los ajustes de la aplicación."},
  {"es", "done", "Brenthollow se ha desinstalado."},
  {"es", "unfail", "No se pudo desinstalar Brenthollow por completo:\n\n"},
  {"es", "lowered", "Estos programas no se estaban ejecutando, así que no se pudo devolver su volumen. Puede que siga más bajo la próxima vez que se inicien:"},
  {"es", "fail", "No se pudo instalar la aplicación en tu carpeta de aplicaciones:\n\n"},
  {"es", "n-duck", "El volumen de otros programas no se baja mientras alguien habla: no se puede guardar la lista de niveles bajados."},
  {"es", "n-keys", "Tus teclas de pulsar para hablar y las demás no funcionan mientras haya delante un programa ejecutado como administrador."},

  {"fr", "tray", "Continue de fonctionner ici, près de l’horloge. Tout le monde peut vous appeler et vous recevez vos messages. Quittez depuis le menu de l’icône (clic droit)."},
  {"fr", "t-open", "Ouvrir Brenthollow"},
  {"fr", "t-quit", "Quitter Brenthollow"},
  {"fr", "nobrowser", "Brenthollow a besoin de Microsoft Edge ou de Google Chrome sur cet ordinateur.\n\nInstallez l’un des deux puis relancez l’application."},
  {"fr", "ask", "Désinstaller Brenthollow de cet ordinateur ?\n\nLes serveurs enregistrés et les réglages de l’application seront supprimés."},
  {"fr", "done", "Brenthollow a été désinstallé."},
  {"fr", "unfail", "Brenthollow n’a pas pu être entièrement désinstallé :\n\n"},
  {"fr", "lowered", "Ces programmes n’étaient pas ouverts, leur volume n’a donc pas pu être rétabli. Il sera peut-être encore plus bas à leur prochain démarrage :"},
  {"fr", "fail", "L’application n’a pas pu être installée dans votre dossier d’applications :\n\n"},
  {"fr", "n-duck", "Le volume des autres programmes n'est pas baissé quand quelqu'un parle : la liste des niveaux baissés ne peut pas être enregistrée."},
  {"fr", "n-keys", "Tes touches (appuyer pour parler et les autres) ne marchent pas tant qu'un programme lancé en administrateur est au premier plan."},

  {"hi", "tray", "यह यहाँ, घड़ी के पास चलता रहता है। कोई भी आपको कॉल कर सकता है और आपको संदेश मिलते रहेंगे। आइकन मेनू से बाहर निकलें (राइट-क्लिक)।"},
  {"hi", "t-open", "Brenthollow खोलें"},
  {"hi", "t-quit", "Brenthollow से बाहर निकलें"},
  {"hi", "nobrowser", "Brenthollow को इस कंप्यूटर पर Microsoft Edge या Google Chrome चाहिए।\n\nइनमें से एक इंस्टॉल करें और ऐप फिर से शुरू करें।"},
  {"hi", "ask", "क्या इस कंप्यूटर से Brenthollow अनइंस्टॉल करें?\n\nसहेजे गए सर्वर और ऐप की सेटिंग्स मिटा दी जाएँगी।"},
  {"hi", "done", "Brenthollow अनइंस्टॉल हो गया।"},
  {"hi", "unfail", "Brenthollow पूरी तरह अनइंस्टॉल नहीं हो सका:\n\n"},
  {"hi", "lowered", "ये प्रोग्राम चल नहीं रहे थे, इसलिए इनकी आवाज़ वापस नहीं की जा सकी। अगली बार शुरू होने पर यह अब भी कम हो सकती है:"},
  {"hi", "fail", "ऐप आपके ऐप फ़ोल्डर में इंस्टॉल नहीं हो सका:\n\n"},
  {"hi", "n-duck", "किसी के बोलते समय दूसरे प्रोग्रामों की आवाज़ कम नहीं की जा रही: कम किए गए स्तरों की सूची सहेजी नहीं जा सकती।"},
  {"hi", "n-keys", "जब तक सामने व्यवस्थापक के रूप में चलाया गया कोई प्रोग्राम है, आपकी पुश-टू-टॉक और अन्य कुंजियाँ काम नहीं करतीं।"},

  {"it", "tray", "Continua a funzionare qui, vicino all’orologio. Chiunque può chiamarti e ricevi i messaggi. Esci dal menu dell’icona (clic destro)."},
  {"it", "t-open", "Apri Brenthollow"},
  {"it", "t-quit", "Esci da Brenthollow"},
  {"it", "nobrowser", "Brenthollow ha bisogno di Microsoft Edge o Google Chrome su questo computer.\n\nInstallane uno e riavvia l’app."},
  {"it", "ask", "Disinstallare Brenthollow da questo computer?\n\nI server salvati e le impostazioni dell’app verranno eliminati."},
  {"it", "done", "Brenthollow è stato disinstallato."},
  {"it", "unfail", "Non è stato possibile disinstallare completamente Brenthollow:\n\n"},
  {"it", "lowered", "Questi programmi non erano in esecuzione, quindi il loro volume non è stato ripristinato. Potrebbe essere ancora più basso al prossimo avvio:"},
  {"it", "fail", "Non è stato possibile installare l’app nella tua cartella delle app:\n\n"},
  {"it", "n-duck", "Il volume degli altri programmi non viene abbassato mentre qualcuno parla: l'elenco dei livelli abbassati non può essere salvato."},
  {"it", "n-keys", "I tuoi tasti (premi per parlare e gli altri) non funzionano finché in primo piano c'è un programma avviato come amministratore."},
};
// clang-format on

}  // namespace

// Reduces a Windows language id to the code of a language in the table. The low ten bits of such
// an id name the language and the upper six its regional variant, so all variants of a language
// share one set of texts. For 0x0C07, German in Austria, the mask removes 0x0C00 and leaves 0x07,
// which gives "de". The codes returned must equal the table's language column letter for letter,
// since message compares them exactly.
std::string_view langFromId(uint16_t langId) {
  switch (langId & 0x3FF) {
    case 0x02: return "bg";
    case 0x07: return "de";
    // Spanish for Mexico, 0x080A, and for Spain, 0x040A, both leave 0x0A and meet here.
    case 0x0A: return "es";
    case 0x0C: return "fr";
    case 0x10: return "it";
    case 0x18: return "ro";
    case 0x39: return "hi";
    // English has no case of its own: 0x0409 leaves 0x09 and ends here, together with languages
    // that have no texts, such as Japanese, where 0x0411 leaves 0x11. The default has to be a code
    // with rows in the table, or message would find nothing for all of these.
    default: return "en";
  }
}

// Gives a view of the whole table without copying it. The array has static storage, so the view
// stays valid as long as the program runs, and its rows cannot be changed through it. Rows stand
// grouped by language: the first eleven are Romanian, and the English ones begin at index 11.
std::span<const MessageText> messageTable() { return kTable; }

// Returns the text for one language and key, or an empty view when no row has both. The comparison
// is exact, letter case included, so "EN" or "de-DE" finds nothing; a code from langFromId has the
// right form. The texts for "fail" and "unfail" end with a colon and two line breaks, so details
// can be appended directly. The one for "lowered" stops at the colon, so whatever is appended to
// it must bring its own line break.
std::string_view message(std::string_view lang, std::string_view key) {
  // Rows are tried in table order and the first match wins, so a second row with the same language
  // and key would never be seen; the table has no such pair now. For "en" and "tray" the scan
  // passes the eleven Romanian rows and returns at the twelfth, while "it" and "n-keys" is the
  // last of the 88 rows.
  for (const MessageText& e : kTable)
    if (e.lang == lang && e.key == key) return e.text;
  // Reached when the language or the key is unknown. No text in the table is empty, so a caller
  // can tell a missing row from a found one by testing the result with empty().
  return {};
}

}  // namespace bh
