/*
 * Answers two questions about a single lower-case word: what it hints at when a person's name may
 * be near, and whether it can open a place name of several words. The groups are constant data,
 * which the first call of cue_of turns into a hash table that later calls only read. The order of
 * the groups matters, because the first one to list a word decides its cue. The place-name test
 * has a short list of its own and does not consult the table, so a word can have a cue and pass
 * that test too. Both match whole words exactly, so the caller folds the word first.
 */
#include "detect/names/name_cues.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

namespace qm::detect::names {
namespace {

// An aggregate, so that each list's array lives as long as the table does.
struct Group {
  // The one cue that the words of this list get. Where a word stands in two groups, the group
  // higher up in kGroups wins, so moving a group changes answers even if no word is edited. With
  // Title above Label, "author" is a Title; swap the two and it becomes a Label. In the same way
  // "monaco" is a Place, although NotAName lists it as well, because Place comes first.
  Cue cue;
  // Entries must be spelled as folded() returns a word, since nothing here folds them: small
  // letters, the plain apostrophe as in "ma'am", accents kept as in "señor". An entry with a
  // capital letter or a typographic apostrophe would never match a folded word. The views point at
  // string literals, which last for the whole program, and the table copies the views but not the
  // characters. An entry taken from a temporary string would therefore leave a dangling key
  // behind.
  std::initializer_list<std::string_view> words;
};

// Every word in lower case; a word listed twice keeps its first cue.
// clang-format off
const Group kGroups[] = {
    {Cue::Title,
     {"mr", "mrs", "ms", "miss", "mx", "dr", "prof", "professor", "hon", "honorable",
      "honourable", "judge", "justice", "magistrate", "officer", "det", "detective", "sgt",
      "sergeant", "lt", "lieutenant", "capt", "captain", "cpl", "corporal", "trooper", "deputy",
      "agent", "sheriff", "rev", "reverend", "fr", "father", "sister", "brother", "sen",
      "senator", "rep", "gov", "governor", "mayor", "atty", "attorney", "nurse", "coach", "chief",
      "inspector", "minister", "prime", "representative", "congressman", "congresswoman",
      "councilman", "councilwoman", "councillor", "alderman", "chancellor", "ambassador", "envoy",
      "prosecutor", "colonel", "admiral", "commander", "prince", "princess", "duchess", "pope",
      "archbishop", "emperor", "sultan", "sheikh", "singer", "actress", "actor", "astronaut",
      "journalist", "economist", "economists", "lawyer", "author", "writer", "novelist", "artist",
      "painter", "poet", "composer", "striker", "goalkeeper", "pitcher", "quarterback", "founder",
      "designer", "comedian", "rapper", "billionaire", "tycoon", "businessman", "businesswoman",
      "entrepreneur", "scientist", "researcher", "historian", "analyst", "spokesman",
      "spokeswoman", "spokesperson", "grandma", "grandpa", "granny", "nana", "pastor",
      "secretary", "chairman", "chairwoman", "treasurer", "clerk", "director", "commissioner",
      "superintendent", "principal", "rabbi", "imam", "dean", "president", "madam", "mme", "mlle",
      "herr", "frau", "señor", "señora", "sr.", "doctor"}},
    {Cue::Role,
     {"plaintiff", "plaintiffs", "defendant", "defendants", "petitioner", "respondent",
      "appellant", "appellee", "claimant", "witness", "deponent", "declarant", "affiant",
      "counsel", "minor", "child", "decedent", "deceased", "victim", "patient", "employee",
      "claimant", "debtor", "creditor", "testator", "guardian", "intervenor", "movant",
      "complainant", "juror", "beneficiary", "tenant", "landlord", "applicant", "student",
      "inmate", "resident", "client", "insured", "physician", "supervisor", "manager",
      "defendant's", "plaintiff's", "nee", "née", "aka", "a/k/a", "f/k/a", "cross-defendant",
      "third-party", "co-defendant", "executor", "executrix", "administrator", "trustee",
      "grantor", "spouse", "husband", "wife", "mother", "son", "daughter", "stepfather",
      "stepmother", "uncle", "aunt", "grandmother", "grandfather", "cousin", "nephew", "niece",
      "fiancé", "fiancée", "partner", "caregiver", "parent"}},
    {Cue::Greeting,
     {"dear", "hi", "hello", "hey", "attn", "attention"}},
    {Cue::Label,
     {"from", "to", "cc", "bcc", "name", "sender", "recipient", "signed", "signature", "by",
      "prepared", "reviewed", "approved", "author", "contact", "interviewer", "interviewee",
      "reporter", "examiner", "custodian", "caseworker", "caller", "requester", "requestor",
      "submitted", "owner", "borrower", "co-borrower", "cosigner", "notary", "printed", "print",
      "reported", "investigator", "provider", "member", "subscriber", "emergency",
      "parent/guardian", "assigned", "maiden"}},
    {Cue::SignOff,
     {"sincerely", "regards", "respectfully", "truly", "cordially", "best", "thanks", "cheers",
      "warmly", "faithfully", "yours"}},
    {Cue::Speech,
     {"said", "says", "testified", "testifies", "stated", "states", "wrote", "writes", "asked",
      "asks", "answered", "replied", "explained", "told", "signed", "agreed", "recalled",
      "admitted", "denied", "claimed", "reported", "argued", "noted", "added", "confirmed",
      "declared", "swore", "emailed", "called", "met", "responded", "insisted", "acknowledged",
      "testify", "says", "thanked", "named", "interviewed", "hired", "sued", "married",
      "contacted", "visited", "joined", "according"}},
    {Cue::Particle,
     {"de", "del", "della", "der", "den", "di", "da", "dos", "das", "du", "van", "von", "la",
      "le", "ter", "ten", "bin", "ibn", "al", "el", "st", "y", "zu", "af", "av"}},
    {Cue::Suffix,
     {"jr", "sr", "ii", "iii", "iv", "esq", "md", "m.d", "phd", "ph.d", "dds", "d.d.s", "cpa",
      "rn", "r.n", "jun", "j.d", "llm", "ll.m", "dvm", "do", "lcsw", "mba"}},
    {Cue::Abbreviated,
     {"wm", "geo", "thos", "robt", "jas", "chas", "jos", "saml", "danl", "benj", "richd", "jno",
      "jona", "jaco", "abr", "gouv", "hu", "wil", "edw", "alexr", "nathl", "jonth", "eliz",
      "margt", "cath", "xtopher", "math"}},
    {Cue::Organisation,
     {"inc", "llc", "l.l.c", "corp", "corporation", "co", "company", "companies", "ltd",
      "limited", "llp", "l.l.p", "lp", "l.p", "pc", "p.c", "pllc", "p.l.l.c", "plc", "gmbh", "ag",
      "sa", "s.a", "nv", "bv", "pty", "group", "holdings", "partners", "associates", "bank",
      "bancorp", "foundation", "university", "college", "school", "academy", "institute",
      "hospital", "clinic", "center", "centre", "church", "insurance", "services", "systems",
      "technologies", "technology", "international", "industries", "enterprises", "trust", "fund",
      "capital", "ventures", "solutions", "labs", "laboratories", "pharmaceuticals", "motors",
      "airlines", "railway", "railroad", "partnership", "agency", "authority", "department",
      "dept", "office", "bureau", "commission", "committee", "council", "board", "association",
      "society", "union", "federation", "league", "club", "press", "media", "news", "times",
      "post", "journal", "tribune", "gazette", "herald", "magazine", "network", "communications",
      "energy", "electric", "realty", "properties", "management", "consulting", "logistics",
      "health", "healthcare", "medical", "financial", "securities", "investments", "global",
      "worldwide", "america", "american", "national", "federal", "court", "courthouse",
      "tribunal", "ministry", "police", "firm", "store", "stores", "market", "restaurant", "cafe",
      "hotel", "inn", "museum", "library", "publishing"}},
    {Cue::Place,
     {"street", "st", "avenue", "ave", "road", "rd", "boulevard", "blvd", "lane", "ln", "drive",
      "court", "ct", "way", "place", "pl", "terrace", "circle", "highway", "hwy", "parkway",
      "pkwy", "square", "plaza", "county", "parish", "borough", "township", "city", "town",
      "village", "district", "circuit", "division", "state", "states", "commonwealth", "province",
      "republic", "kingdom", "island", "islands", "lake", "river", "mountain", "mountains",
      "valley", "beach", "bay", "park", "heights", "hills", "springs", "falls", "harbor",
      "pacific", "atlantic", "arctic", "mediterranean", "caribbean", "gulf", "ocean", "sea",
      "harbour", "port", "north", "south", "east", "west", "northern", "southern", "eastern",
      "western", "central", "afghanistan", "albania", "algeria", "andorra", "angola", "argentina",
      "armenia", "austria", "azerbaijan", "bahamas", "bahrain", "bangladesh", "barbados",
      "belarus", "belgium", "belize", "benin", "bhutan", "bolivia", "bosnia", "herzegovina",
      "botswana", "brunei", "bulgaria", "burkina", "faso", "burundi", "cambodia", "cameroon",
      "chile", "colombia", "comoros", "congo", "croatia", "cuba", "cyprus", "czech", "czechia",
      "denmark", "djibouti", "dominica", "ecuador", "egypt", "eritrea", "estonia", "eswatini",
      "ethiopia", "fiji", "finland", "gabon", "gambia", "ghana", "greece", "grenada", "guatemala",
      "guinea", "guyana", "haiti", "honduras", "hungary", "iceland", "indonesia", "iran", "iraq",
      "jamaica", "kazakhstan", "kenya", "kiribati", "korea", "kosovo", "kuwait", "kyrgyzstan",
      "laos", "latvia", "lebanon", "lesotho", "liberia", "libya", "liechtenstein", "lithuania",
      "luxembourg", "madagascar", "malawi", "malaysia", "maldives", "mali", "malta", "mauritania",
      "mauritius", "moldova", "monaco", "mongolia", "montenegro", "morocco", "mozambique",
      "myanmar", "burma", "namibia", "nauru", "nepal", "netherlands", "holland", "nicaragua",
      "niger", "nigeria", "norway", "oman", "pakistan", "palau", "palestine", "panama", "papua",
      "paraguay", "peru", "philippines", "poland", "qatar", "romania", "rwanda", "samoa",
      "senegal", "serbia", "seychelles", "singapore", "slovakia", "slovenia", "somalia", "sudan",
      "suriname", "sweden", "switzerland", "syria", "taiwan", "tajikistan", "tanzania",
      "thailand", "togo", "tonga", "trinidad", "tobago", "tunisia", "turkey", "turkmenistan",
      "tuvalu", "uganda", "ukraine", "emirates", "uruguay", "uzbekistan", "vanuatu", "vatican",
      "venezuela", "vietnam", "yemen", "zambia", "zimbabwe", "arabia", "saudi", "lanka",
      "zealand", "kong", "macau", "tibet", "siberia", "kashmir", "crimea", "gaza", "balkans",
      "scandinavia", "beijing", "shanghai", "moscow", "baghdad", "kabul", "tehran", "cairo",
      "istanbul", "ankara", "athens", "rome", "madrid", "barcelona", "lisbon", "dublin",
      "edinburgh", "glasgow", "manchester", "liverpool", "birmingham", "amsterdam", "brussels",
      "vienna", "prague", "warsaw", "budapest", "bucharest", "stockholm", "oslo", "copenhagen",
      "helsinki", "geneva", "zurich", "munich", "frankfurt", "hamburg", "milan", "naples",
      "jerusalem", "beirut", "damascus", "riyadh", "dubai", "doha", "karachi", "lahore", "delhi",
      "mumbai", "bombay", "calcutta", "kolkata", "chennai", "bangalore", "dhaka", "bangkok",
      "jakarta", "manila", "hanoi", "saigon", "seoul", "pyongyang", "osaka", "kyoto", "melbourne",
      "auckland", "nairobi", "lagos", "johannesburg", "kinshasa", "havana", "bogota", "lima",
      "santiago", "caracas", "montevideo", "quebec", "ottawa", "calgary", "winnipeg", "tijuana",
      "monterrey", "guadalajara", "acapulco", "fargo", "boise", "tulsa", "wichita", "spokane",
      "tacoma", "fresno", "bakersfield", "anaheim", "pasadena", "berkeley", "cambridge", "oxford",
      "princeton", "yale", "harvard", "stanford", "hollywood", "broadway", "wall", "pentagon",
      "kremlin", "whitehall", "westminster", "downing", "alabama", "alaska", "arizona",
      "arkansas", "california", "colorado", "connecticut", "delaware", "florida", "georgia",
      "hawaii", "idaho", "illinois", "indiana", "iowa", "kansas", "kentucky", "louisiana",
      "maine", "maryland", "massachusetts", "michigan", "minnesota", "mississippi", "missouri",
      "montana", "nebraska", "nevada", "hampshire", "jersey", "mexico", "york", "carolina",
      "dakota", "ohio", "oklahoma", "oregon", "pennsylvania", "pensylvania", "rhode", "tennessee",
      "texas", "utah", "vermont", "virginia", "wisconsin", "wyoming", "columbia", "puerto",
      "rico", "guam", "america", "canada", "england", "britain", "ireland", "scotland", "wales",
      "france", "germany", "italy", "spain", "portugal", "china", "japan", "india", "russia",
      "brazil", "australia", "europe", "asia", "africa", "london", "paris", "berlin", "tokyo",
      "chicago", "boston", "houston", "dallas", "phoenix", "philadelphia", "seattle", "denver",
      "atlanta", "miami", "detroit", "portland", "baltimore", "cleveland", "pittsburgh",
      "sacramento", "oakland", "brooklyn", "manhattan", "queens", "bronx", "nashville", "memphis",
      "milwaukee", "minneapolis", "orlando", "tampa", "richmond", "albany", "springfield",
      "columbus", "cincinnati", "indianapolis", "omaha", "tucson", "albuquerque", "honolulu",
      "anchorage", "newark", "trenton", "hartford", "providence", "burlington", "concord",
      "raleigh", "charleston", "savannah", "toronto", "vancouver", "montreal", "mexico",
      "california's", "texas's", "manhattan's"}},
    {Cue::NotAName,
     {"iraqi", "iranian", "afghan", "israeli", "palestinian", "russian", "ukrainian", "chinese",
      "japanese", "korean", "indian", "pakistani", "british", "irish", "scottish", "welsh",
      "canadian", "mexican", "brazilian", "argentine", "italian", "greek", "turkish", "syrian",
      "egyptian", "saudi", "nigerian", "kenyan", "australian", "dutch", "swedish", "norwegian",
      "danish", "finnish", "polish", "czech", "hungarian", "romanian", "serbian", "croatian",
      "swiss", "austrian", "belgian", "portuguese", "cuban", "vietnamese", "thai", "filipino",
      "indonesian", "arab", "arabic", "persian", "kurdish", "muslims", "christians", "jews",
      "sunni", "shiite", "taliban", "nato", "opec", "reuters", "associated", "cnn", "bbc", "nbc",
      "cbs", "abc", "espn", "olympics", "olympic", "nobel", "oscar", "grammy", "super", "bowl",
      "world", "cup", "premier", "nasdaq", "dow", "january", "february", "march", "april", "may",
      "june", "july", "august", "september", "october", "november", "december", "jan", "feb",
      "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", "monday", "tuesday",
      "wednesday", "thursday", "friday", "saturday", "sunday", "mon", "tue", "tues", "wed", "thu",
      "thur", "thurs", "fri", "sat", "sun", "arial", "helvetica", "calibri", "cambria",
      "garamond", "verdana", "tahoma", "courier", "palatino", "baskerville", "futura", "consolas",
      "roboto", "segoe", "lucida", "sans", "serif", "bookman", "century", "schoolbook", "antiqua",
      "gothic", "trebuchet", "impact", "menlo", "monaco", "frutiger", "myriad", "minion",
      "dejavu", "liberation", "noto", "congress", "senate", "house", "representatives",
      "legislature", "constitution", "amendment", "article", "section", "clause", "exhibit",
      "appendix", "schedule", "motion", "order", "judgment", "complaint", "answer", "brief",
      "memorandum", "declaration", "affidavit", "deposition", "transcript", "subpoena", "summons",
      "notice", "petition", "stipulation", "verdict", "honor", "your", "sir", "madam", "ma'am",
      "gentlemen", "ladies", "esquire", "page", "re", "subject", "date", "sent", "received",
      "attachments", "attachment", "fwd", "fw", "reply", "original", "message", "confidential",
      "privileged", "draft", "case", "no", "docket", "index", "civil", "criminal", "action",
      "superior", "supreme", "appellate", "appeals", "bankruptcy", "chancery", "probate",
      "family", "municipal", "magistrate's", "united", "god", "lord", "christ", "jesus", "allah",
      "christmas", "easter", "thanksgiving", "halloween", "internet", "web", "email", "e-mail",
      "google", "microsoft", "apple", "amazon", "facebook", "twitter", "word", "excel",
      "powerpoint", "outlook", "windows", "linux", "pdf", "iphone", "android", "zoom", "teams",
      "slack", "gmail", "yahoo", "the", "a", "an", "this", "that", "these", "those", "i", "we",
      "you", "he", "she", "they", "it", "my", "our", "his", "her", "their", "its", "in", "on",
      "at", "for", "of", "with", "as", "per", "upon", "under", "plaintiffs'", "defendants'", "q",
      "a", "mr.", "ok", "okay", "yes", "no", "please", "thank", "very", "also", "however",
      "therefore", "pursuant", "whereas", "wherefore", "hereby", "dated", "signed", "witnesseth",
      "now", "then", "here", "there", "today", "tomorrow", "yesterday", "tonight", "morning",
      "afternoon", "evening", "am", "pm", "est", "pst", "cst", "utc", "gmt", "usa", "u.s", "us",
      "uk", "eu", "un", "fbi", "cia", "irs", "sec", "dhs", "doj", "epa", "fda", "ftc", "nlrb",
      "eeoc", "osha", "hipaa", "ferpa", "foia", "ada", "erisa", "ucc", "llc's", "esq.", "et",
      "al", "ibid", "id", "see", "cf", "accord", "contra", "english", "spanish", "french",
      "german", "chinese", "latin", "american", "americans", "african", "asian", "european",
      "hispanic", "catholic", "christian", "muslim", "jewish", "republican", "democrat",
      "democratic", "medicare", "medicaid", "social", "security", "chapter", "title", "part",
      "rule", "rules", "code", "act", "statute", "regulation", "table", "figure", "fig", "chart",
      "total", "summary", "introduction", "conclusion", "abstract", "references", "bibliography",
      "acknowledgments", "contents", "preface", "unknown", "none", "n/a", "tbd", "team", "staff",
      "support", "everyone", "all", "desk", "admin", "accounts", "payable", "receivable",
      "operations", "treasury", "mrs.", "ms.", "dr."}},
};
// clang-format on

const std::unordered_map<std::string_view, Cue>& cue_table() {
  // Built on the first lookup and kept until the program ends. The language runs the initialiser
  // of a local static once, even when several threads arrive together, and the table is const
  // afterwards, so lookups from different threads need no lock. Adding words while the program
  // runs would break that, as well as the promise that a word gets the same cue for the whole run.
  static const std::unordered_map<std::string_view, Cue> table = [] {
    std::unordered_map<std::string_view, Cue> built;
    for (const auto& [cue, words] : kGroups) {
      // emplace leaves an existing key alone, and this is what makes the first listing win; the
      // outer loop must therefore take the groups in written order. "court" goes in as
      // Organisation, and when Place offers it again nothing changes. "signed" is in Label, Speech
      // and NotAName, and stays a Label. Assigning with built[word] = cue would turn this round:
      // the last listing would win, making "court" a Place and "signed" NotAName. A word repeated
      // within one group, such as "claimant", makes no difference either way.
      for (std::string_view word : words) built.emplace(word, cue);
    }
    return built;
  }();
  // The reference is to the static itself, so callers share one table and may hold on to it
  // between lookups without copying it.
  return table;
}

}  // namespace

// Looks up one word just as given: it does not lower the case, take off accents or strip
// punctuation. A full stop can thus change the answer: "sr" is a Suffix but "sr." a Title, and
// "ph.d" is a Suffix while "ph.d." is not listed and gives None. Accents count too, so "señor" is
// a Title and "senor" gives None; "nee" and "née" both work because both are listed. Slashes and
// hyphens must be left in for entries such as "a/k/a" and "co-borrower" to match.
Cue cue_of(std::string_view folded_word) {
  const auto& table = cue_table();
  // The hash and the comparison use the characters and not the address, so a view into any buffer
  // finds the entry made from the literal. The buffer need only outlive this call, because a
  // lookup stores nothing. A lookup that inserted missing words would keep views of the callers'
  // buffers as keys, and those would dangle once the buffers were gone.
  auto found = table.find(folded_word);
  // None and NotAName are different answers. None means that no group holds the word, as for
  // "oduya", which may well be a surname, but also for "san". NotAName is a positive finding about
  // a listed word, such as "monday". Code that treats the two alike would lose either the unknown
  // surnames or the exclusions.
  return found == table.end() ? Cue::None : found->second;
}

// Kept apart from the table because a word has only one cue there, and some of these words need it
// for something else. "st" is a Particle to cue_of and "times" an Organisation, yet both give true
// here; "san" has no cue at all and also gives true. The function sees one word and not what
// follows it, so true means that a place name may begin here, not that one does.
bool starts_place_name(std::string_view folded_word) {
  // Each entry is the first word of a name and not the whole of it: "hong" and not "hong kong", as
  // a key with a space could not equal a single word. Unlike kGroups, the order has no effect on
  // the result, and the second "saint" changes nothing. The list is short and constexpr, so a
  // plain scan does and there is nothing to build on first use.
  static constexpr std::string_view kStarts[] = {
      "new",   "san",   "santa", "los",    "las",   "fort",   "saint", "st",    "salt",  "el",
      "port",  "mount", "palm",  "grand",  "baton", "corpus", "palo",  "saint", "sault", "monte",
      "times", "hong",  "rio",   "buenos", "costa", "sierra", "sri",   "puerto"};
  for (std::string_view start : kStarts) {
    // Compares the whole word, not a prefix: "santa" fails against "san" and then matches its own
    // entry, while "santana" and "news" match nothing.
    if (start == folded_word) return true;
  }
  // Reached by the empty word too, and by words that come later in a place name: "york" and "kong"
  // give false here, though cue_of calls both a Place.
  return false;
}

}  // namespace qm::detect::names
