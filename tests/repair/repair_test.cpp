// The word-by-word repair with Debian's dictionaries: the hard cases, one table.

#include "conversion/utf8.h"
#include "keyboard/xkb_keys.h"
#include "repair/layout_pair.h"
#include "repair/repairer.h"
#include "tests/repair/repair_invariants.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nimbra::repair::Repairer;

class Repair : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists("/usr/share/hunspell/uk_UA.dic") ||
            !fs::exists("/usr/share/hunspell/en_US.dic")) {
            return;
        }
        repairer_ = Repairer::open({{"/usr/share/hunspell"}, NIMBRA_TEST_CACHE_DIR "/nimbra"},
                                   nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}}));
    }
    static void TearDownTestSuite() { repairer_.reset(); }
    void SetUp() override {
        if (!repairer_) {
            GTEST_SKIP() << "needs the Debian packages hunspell-uk and hunspell-en-us";
        }
    }

    static inline std::optional<Repairer> repairer_;
};

struct Case {
    const char* name;
    const char* text;
    const char* repaired;
};

TEST_F(Repair, HardCases) {
    const Case cases[] = {
        // Punctuation keys are letters inside a word, and signs at its end go with it.
        {"punctuation keys as letters", ",kjre cghfdb? z nen/", "блоку справи, я тут."},
        {"a short English word inside a retyped one", "Купи молоко і [ks,", "Купи молоко і хліб"},
        {"shifted punctuation keys", "<fnmrsdobyf :bnnz", "Батьківщина Життя"},
        {"apostrophe key", "v`zcj", "м'ясо"},
        {"capitals", "Ghbdsn? DCSV GHBDSN", "Привіт, ВСІМ ПРИВІТ"},
        // Short words between garbled neighbours follow them; beside kept ones they stay.
        {"short words between garbled", "z ltrskmrf ckjdf s p ybvb", "я декілька слова і з ними"},
        {"short words in a kept line", "Hello, I am a cat", "Hello, I am a cat"},
        {"half garbled", "Привіт, як справи? Lj,hbq ltym/", "Привіт, як справи? Добрий день."},
        {"garbled English", "Руддщ цщкдвб рщц фку нщг,", "Hello world, how are you?"},
        {"garbled English in Ukrainian", "Він сказав руддщ", "Він сказав hello"},
        {"a colon key after garbled English", "Штмфдшв мфдгуЖ", "Invalid value:"},
        // Names, acronyms, options, addresses and numbers in the other language's text.
        {"names kept", "Alt vsyz'nmcz p rkfdsit. Win", "Alt міняється з клавішею Win"},
        {"signs after a name among retyped words", "Z regbd yjen,er Lenovo? dsy le;t idblrbq",
         "Я купив ноутбук Lenovo, він дуже швидкий"},
        {"a word that starts with a comma key", "Crbym gjcbkfyyz yf Google Docs? ,elm kfcrf",
         "Скинь посилання на Google Docs, будь ласка"},
        {"signs of a path among retyped words", "Lbdbcm /usr/share/ gfgre",
         "Дивись /usr/share/ папку"},
        {"acronyms", "Увімкніть USE TCB у gdb", "Увімкніть USE TCB у gdb"},
        {"program names between garbled words", "Rjvfylf chvt N dbdjlbnm nthvsyfk",
         "Команда chvt N виводить термінал"},
        {"more program names", "Pfgecnsnm lsmem f,j cgroup lkz vfat, f,j lscpu.",
         "Запустіть lsmem або cgroup для vfat, або lscpu."},
        {"options", "ключ '--delete' і -mno-virt, -f", "ключ '--delete' і -mno-virt, -f"},
        {"retyped option", "-Ghbdsn", "-Привіт"},
        {"addresses", "user@example.com https://example.com/ghbdsn /usr/share ~/ntcn",
         "user@example.com https://example.com/ghbdsn /usr/share ~/ntcn"},
        {"identifiers and formats", "my_var x86 PostgreSQL %Zd $HOME", "my_var x86 PostgreSQL %Zd $HOME"},
        {"numbers follow the words", "Ntcn 123 ntcn 2/5?", "Тест 123 тест 2.5,"},
        {"a run of numbers follows the word before it", "yjvthfvb 0? 2? 4? 6 s 8/",
         "номерами 0, 2, 4, 6 і 8."},
        {"numbers at the start follow the first word", "9? 17? 25 njoj/", "9, 17, 25 тощо."},
        {"signs typed on the other layout", "Цфше ююю ерфе", "Wait ... that"},
        {"identifiers typed in the wrong layout", "Drfpfnb afqk_cbynfrcbce f,j fhuevtyn1",
         "Вказати файл_синтаксису або аргумент1"},
        {"identifiers and acronyms kept", "Ljlfnb my_var x86 ASN1 file_name",
         "Додати my_var x86 ASN1 file_name"},
        {"quotes around a retyped word", "\"ghbdsn\"", "\"привіт\""},
        // Names kept among retyped words, and signs that are signs on either layout.
        {"capitals before small letters name a thing", "Cke;,f DBus gjdthnf' gjvbkre",
         "Служба DBus повертає помилку"},
        {"a name among kept words, a retyped one further off",
         "Увімкнути ECN для запиту nf gthtdshnt pfgbn",
         "Увімкнути ECN для запиту та перевірте запит"},
        {"signs after a closing quote", "Cbvdjkb «-», «+» nf «!»", "Символи «-», «+» та «!»"},
        {"a full stop before a capital ends a sentence", "Rjvfylf lkz ls. Wt yt ghjuhfvf",
         "Команда для ls. Це не програма"},
        {"a full stop at the line's end", "Ntrcn lkz csh.", "Текст для csh."},
        // Correct lines in either language stay byte for byte.
        {"correct Ukrainian", "Це правильний рядок, нічого не міняти.",
         "Це правильний рядок, нічого не міняти."},
        {"correct English", "Hello world, this is fine; isn't it?",
         "Hello world, this is fine; isn't it?"},
        {"white space and lines kept", "  ghbdsn\t\tcdsn  \n\nHello  \n",
         "  привіт\t\tсвіт  \n\nHello  \n"},
        {"faces of signs stay faces", "ghbdsn :) nfr;) Lzre.:-)) :( ;-(",
         "привіт :) так;) Дякую:-)) :( ;-("},
        {"a last letter before a bracket is no face", "rfhnhbl;)", "картридж)"},
        {"no letters", "12:30 ?! ... 😀 ; '", "12:30 ?! ... 😀 ; '"},
        {"empty", "", ""},
        {"a letter or two in quotes are named as typed",
         "The 'D' option is only useful on Linux kernel 2.5.19 and later; or 'ns'",
         "The 'D' option is only useful on Linux kernel 2.5.19 and later; or 'ns'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
    }
}

// What the real keyboard gives a user who types a stretch on the Latin layout and switches layout
// for the Latin names in it: those come out Cyrillic, typed on the other layout, and the signs
// after them were typed with the stretch.
TEST_F(Repair, NamesTypedOnTheOtherLayoutInsideAGarbledStretch) {
    const Case cases[] = {
        {"an acronym", "Vjdf ФЗШ ckf,rf", "Мова API слабка"},
        {"another acronym", "Pyfxtyyz ЩШВ db,hfyj", "Значення OID вибрано"},
        {"options", "Dbrjhbcnfqnt --цшвер=ТГЬИУК nf -тз? lkz dbdjle",
         "Використайте --width=NUMBER та -np, для виводу"},
        {"an identifier", "Aeyrwsz зйЗгеШте gjdthnf'", "Функція pqPutInt повертає"},
        {"names", "Gfrtn Вуирудзук lkz Вуишфт", "Пакет Debhelper для Debian"},
        // Signs after a retyped or kept name follow the stretch they were typed in.
        {"a sign after a retyped name", "Lkz Гигтег/ gjnhs,yf dthcsz",
         "Для Ubuntu. потрібна версія"},
        {"a sign after a kept name at the end", "Lbdbcm PPA/", "Дивись PPA."},
        {"signs and numbers after a kept name", "Dthcsz Version^ 12/04", "Версія Version: 12.04"},
        {"a sign after a kept name inside", "Ytvf yf Launchpad? fkt", "Нема на Launchpad, але"},
        {"numbers with garbled separators", "Dthcsz 1/0/4/ ghjuhfvb", "Версія 1.0.4. програми"},
        {"a name at the start of a garbled stretch", "Дані на сокеті ГВЗ vj;enm pybryenb",
         "Дані на сокеті UDP можуть зникнути"},
        // A sign after correct words, before a garbled stretch, is theirs.
        {"a sign before a garbled stretch", "Hello, how are you? Ljdsl",
         "Hello, how are you? Довід"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
    }
}

// Russian on its own layout, and with three layouts each line read between the Latin layout and
// the one its words call for.
TEST(RepairRussian, OnItsOwnAndAmongThreeLayouts) {
    for (const char* dictionary : {"en_US", "uk_UA", "ru_RU"}) {
        if (!fs::exists(fs::path("/usr/share/hunspell") / (std::string(dictionary) + ".dic"))) {
            GTEST_SKIP() << "needs the Debian packages hunspell-en-us, hunspell-uk and hunspell-ru";
        }
    }
    const Repairer::Places places{{"/usr/share/hunspell"}, NIMBRA_TEST_CACHE_DIR "/nimbra"};
    const Repairer russian =
        Repairer::open(places, nimbra::keyboard::keys_of({{"us", ""}, {"ru", ""}}));
    const Case cases[] = {
        {"garbled", "Ghbdtn? rfr ltkf/", "Привет, как дела."},
        {"half garbled", "Привет, как дела? Z yt pyf./", "Привет, как дела? Я не знаю."},
        {"a quote key is a letter", "Gjrf 'nb[ afqkjd", "Пока этих файлов"},
        {"a dotted abbreviation", "Rjvfylf ЗЫ gjrfpsdftn ghjwtccs (n/ t/? dct)",
         "Команда PS показывает процессы (т. е., все)"},
        // Single letters between full stops or slashes are any dictionary's abbreviations.
        {"a dotted abbreviation typed right", "выполняют специальные команды (т.е., всё, что",
         "выполняют специальные команды (т.е., всё, что"},
        // A single capital inside a sentence is a name, no capitalised word of one letter; one
        // after a full stop starts a sentence.
        {"a single capital inside a sentence", "tckb ghjwtcc A xbnftn /proc/pid/io ghjwtccf B d",
         "если процесс A читает /proc/pid/io процесса B в"},
        {"a single capital after a full stop", "Dtxth/ B vs ghbikb", "Вечер. И мы пришли"},
        {"a single capital after an acronym", "<b,kbjntrf GNU C cjlth;bn",
         "Библиотека GNU C содержит"},
        // A Latin word nearer to kept words of the other layout than to any of its own is a
        // name in their text, though it reads as a word retyped with a slip.
        {"a name after words typed right", ".tcl bc[jlysq rjl на языке tcl",
         ".tcl исходный код на языке tcl"},
        {"a name typed on the other layout", "Ecnfyjdbnt ПТГ ghjuhfvve/",
         "Установите GNU программу."},
        // Acronyms and forms the dictionaries leave open.
        {"Latin capitals no dictionary knows", "Pfuheprf WG dscjrfz", "Загрузка ЦП высокая"},
        {"keys of capital letters", "Gfvznm 16 U< ecnfyjdktyf", "Память 16 ГБ установлена"},
        {"signs inside that are letters", "Jxbcnbnm r'i lfyys[", "Очистить кэш данных"},
        {"parts of two letters", "Jib,rf bp-pf ctnb", "Ошибка из-за сети"},
        {"a word of both dictionaries among retyped ones", "Lheubt cbcntvs? ult ghjnjrjkbhjdfybt",
         "Другие системы, где протоколирование"},
        {"a name among kept words", "Включить ECN при запросе и ghjdthbnm cjtlbytybt",
         "Включить ECN при запросе и проверить соединение"},
        // Names typed on the other layout by a user who switches for them, and what is around.
        {"a compound of a name and a word", "Jnrhsnm ЕСЗ-порт lkz dct[",
         "Открыть TCP-порт для всех"},
        {"a compound with a sign key at its end", "Gjkexbnm ЬФС-адресю", "Получить MAC-адрес."},
        {"a name at the start of a garbled stretch", "Данные на сокете ГВЗ vjuen ,snm gjnthzys",
         "Данные на сокете UDP могут быть потеряны"},
        {"a name the letters tell, before a garbled stretch",
         "Функция появилась в пдшис yfxbyfz c dthcbb",
         "Функция появилась в glibc начиная с версии"},
        {"names after a garbled stretch", "Ghjuhfvvyjuj bynthatqcf ЗЩЫШЧ ФШЩЖ",
         "Программного интерфейса POSIX AIO:"},
        {"signs after a name at a stretch's end", "Gjzdbkfcm c Дштгч 2/6/36)/ Подробности ниже",
         "Появилась с Linux 2.6.36). Подробности ниже"},
        {"a retyped word among names keeps its signs", "Ntrcn Вуишфт Ghbvth^ Гигтег",
         "Текст Debian Пример: Ubuntu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(russian.repair(c.text), c.repaired) << c.name;
    }
    const Repairer three =
        Repairer::open(places, nimbra::keyboard::keys_of({{"us", ""}, {"ua", ""}, {"ru", ""}}));
    EXPECT_EQ(three.repair("Ghbdsn? zr cghfdb?\nGjrf 'nb[ afqkjd\nNj ;t cfvjt\nРуддщ"),
              "Привіт, як справи,\nПока этих файлов\nТо же самое\nHello");
    // English typed on ua with slips reads better by us and ru, but for the letters ru has not:
    // those tell the pair, so that no word comes out half retyped ("nameі").
    EXPECT_EQ(three.repair("еру туч ешьу рщіетфьу сщьздушещт ші фееуьзеув фаеук еру"),
              "the nex time hostname compleiton is attempted after the");
    // Three Latin letters with a key dropped from a word stay among English words, however
    // they read on another layout ("fle" is "аду" in Russian).
    EXPECT_EQ(three.repair("If anny of the fle names"), "If anny of the fle names");
    // Read by each pair, a line with slips goes to the one that finds more of its words one
    // slip from a word, when as many are words.
    EXPECT_EQ(three.repair("прлцесса, где tid — ID нити ядраа."),
              "прлцесса, где tid — ID нити ядраа.");
}

// Whatever the text, the result is well-formed, keeps every space and line break where it was,
// and each word is either left as it is or retyped from one layout, a few characters at its
// ends aside, character for character.
TEST_F(Repair, OnlyRetypesWholeWordsAndKeepsEverythingElse) {
    using nimbra::repair::LayoutPair;
    const LayoutPair& pair = repairer_->pairs().front();
    const std::vector<std::string> parts = {
        "ghbdsn", "cdsn", ",kjre", "Lj,hbq", "ltym/", "z", "s", "'", "][", "hello", "World",
        "привіт", "руддщ", "Ще", "ж", "і", "GHBDSN", "TCB", "--delete", "-f", "x86", "my_var",
        "%Zd", "https://example.com", "a@b.c", "/usr/bin", "12:30", "?", "...", "№5", "😀",
        "«ls»", ":)", "z;)", "\"lheu\"", "м'ясо", "мʼясо", "Ctrl+N", "v`zcj", "<fnmrj", "ґ", "Ґ", "\\",
        "hELLO", "gHBDSN", "ДЕНЬ", "ghbвіт", "iOS",
        " ", " ", " ", "  ", "\t", "\n", "\r\n", "", "Й", "q", "{", "}", ":", ";", ">", "<",
    };
    std::mt19937 random(16);
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += parts[pick(random)];
        }
        const std::string broken =
            nimbra::repair::invariants::broken(pair, text, repairer_->repair(text));
        EXPECT_TRUE(broken.empty()) << broken << " in " << text;
    }
}

// A slip of the fingers (two keys swapped, one dropped or doubled, the key beside on the row)
// keeps a word of its own layout as typed and a garbled one still repaired, the slip kept: the
// repair mends layouts, not spelling.
TEST_F(Repair, WordsWithASlip) {
    const Case cases[] = {
        {"garbled, a key pressed beside", "ghkcnsh", "прлстір"},
        {"garbled, keys doubled", "Zrooj wt nfr", "Якщщо це так"},
        {"garbled, a key dropped", "Dsllrhbqnt afqkjd[ vtytl;th", "Віддкрийте файловх менеджер"},
        {"garbled, a capital doubled", "AAfqkb llkz drk.xtyyz", "ФФайли ддля включення"},
        // One slip from a word either way: the words around it tell.
        {"garbled, one slip either way", "pfcnjcjde'nmcz kbitt lj depksd",
         "застосовується лишее до вузлів"},
        {"correct, one slip either way", "Hello kbitt world", "Hello kbitt world"},
        {"garbled after correct words", "Це файл kkbit nt,s", "Це файл ллише тебі"},
        {"correct, alone", "Некоректниий", "Некоректниий"},
        {"correct, a key doubled", "якщщо", "якщщо"},
        {"correct line", "Це некоректниий файл", "Це некоректниий файл"},
        // A long word of its own layout with a slip, beside garbled words, is no name typed on
        // the other layout: retyped it reads as no word.
        {"correct, a long word with a slip between garbled words", "dbhfp нкоректний ht;bve",
         "вираз нкоректний режиму"},
        {"correct, a long word with a slip inside a garbled line", "ytrjhtrnybq операннд S^#",
         "некоректний операннд І:№"},
        // Retyped, a word whose first key is a comma is no word nor one slip from one.
        {"correct, its first key doubled a comma the other way",
         "yt dllfkjcz hjpvscnbnb ббуфер залежностей", "не вддалося розмістити ббуфер залежностей"},
        {"correct, short, its first key doubled a comma the other way",
         ",ekj pvsyty ббазу даних груп).", "було змінен ббазу даних груп)."},
        // Between brackets or quotes that stay as typed, a garbled word with a slip is
        // repaired as one without.
        {"garbled, a slip between brackets", "eename [gfhfvthnb] dbhfp pvsyybr afqk",
         "eename [парамерти] вираз змінник файл"},
        {"garbled, a slip between quotes", "ghjcnsq cbvdjk „vsncbnm“ pyfr",
         "простій символ „мітсить“ знак"},
        {"correct, slips between brackets", "See [optoins] and (fiels) here",
         "See [optoins] and (fiels) here"},
        // A quote key after it is the letter it gives retyped when the word is one slip from a
        // word with it ("працюює", «працює» with a key doubled), a quote after a word without.
        {"garbled, a slip, its last key a quote", "Wtq gfhfvtnh yt ghfw..' lkz wmjuj afqkf",
         "Цей параметр не працюює для цього файла"},
        {"correct English", "Hello wrold how are you", "Hello wrold how are you"},
        {"correct, the second of two same letters pressed beside", "The cookie is nevee sent",
         "The cookie is nevee sent"},
        // A word of three or four letters with a slip is one slip from words of both
        // dictionaries: the words around it tell.
        {"short, correct among correct", "Якщо так, кщо параметр вимкнено",
         "Якщо так, кщо параметр вимкнено"},
        {"short, garbled among garbled", "ghbcnhsq o,j afqk", "пристрій щбо файл"},
        {"short, garbled English", "Цурт ш щзут еру ашду", "Wehn i open the file"},
        {"short, garbled, a key dropped", "Ntgth roj afqk yt pyfqltyj",
         "Тепер кщо файл не знайдено"},
        // Keys that are signs the other way leave fewer letters there, which tell less.
        {"short, correct, its first key a sign the other way", "Це може юути корисно",
         "Це може юути корисно"},
        {"short, garbled, a key a letter the other way only", "Wt vj;t .enb rjhbcyj lkz",
         "Це може юути корисно для"},
        {"short, garbled, its last key a letter the other way only", "ghjwtcb lkz ces[ ghjuhfv",
         "процеси для суіх програм"},
        // At a line's end the words before settle it, one slip from a word themselves.
        {"a key doubled at a line's end", "вам слід спочатку ознаймитися ізз",
         "вам слід спочатку ознаймитися ізз"},
        // Three letters a slip of a word of one dictionary and a word of the other ("rhe" is
        // "кру", "nto" is "тещ"): the words on both sides tell.
        {"a word of the other dictionary retyped, correct", "Open rhe file and read it",
         "Open rhe file and read it"},
        {"between correct words", "Now I do nto know", "Now I do nto know"},
        {"a key doubled, between correct words", "Можна використовувати ізз суфіксом",
         "Можна використовувати ізз суфіксом"},
        // At the line's start or end the dictionary's words on the one side are all there is.
        {"at the start of a correct line", "Ths is a test", "Ths is a test"},
        {"past words nothing settles", "(ir us tht ide a field fro) the expanded argument",
         "(ir us tht ide a field fro) the expanded argument"},
        {"before a full stop that is a letter retyped", "must not be used with a dsh.",
         "must not be used with a dsh."},
        {"at the end after a name", "Db,bhf' yf,sh? oj s ASCII, fkt",
         "Вибирає набір, що і ASCII, але"},
        {"a word of the other dictionary as typed, garbled", "Щзут кру ашду фтв куфв ше",
         "Open rhe file and read it"},
        {"garbled, among garbled", "Црут фук нщг рщьу", "When aer you home"},
        // Where a side has no settled word of its layout, one of the other layout tells the
        // script that side comes out in.
        {"correct, after garbled words of the other layout",
         "Црут щи сщтекщд ші nto in effect, asynchronous commands",
         "When ob control is nto in effect, asynchronous commands"},
        {"correct, after garbled words before a name", "Ігззщкеув сфзфишдшешуі aer as follows.",
         "Supported capabilities aer as follows."},
        // Two Latin letters that are no word either way, but swapped and retyped are one
        // ("fy" is "ан", "на" slipped), go with the garbled words right around them; a name
        // stays.
        {"a pair swapped between garbled words", "Ghjuhfvf fy lbcre", "Програма ан диску"},
        {"a pair swapped at the end", "afqk fy", "файл fy"},
        {"a pair that is an English word", "Lkz cevscyjcns gjkt Id= vf' nt cfvt pyfxtyyz/",
         "Для сумісності поле Id= має те саме значення."},
        // A name retyped only as one slip from a word stays among words typed right.
        {"a long name among words typed right", "наявності послідовностей unicode там, де",
         "наявності послідовностей unicode там, де"},
        {"a file's name among garbled words", "fsck.fat cksl dbrkbrfnb sp ytyekmjdbv pyfxtyyzv",
         "fsck.fat слід викликати із ненульовим значенням"},
        {"a name with a full stop before words typed right",
         "useradd-pre.d. Після додавання запису", "useradd-pre.d. Після додавання запису"},
        {"a name between garbled words", "Fhsd qx afqk", "Арів qx файл"},
        {"a pair a key dropped between garbled words", "Wt afqk lk ghjuhfvb",
         "Це файл дл програми"},
        {"a pair swapped past a single letter", "pyfqlt fy vfibys? f ty zr hjplsk",
         "знайде ан машині, а ен як розділ"},
        {"garbled, three letters a key doubled", "Pfgecr llj gjxfnre", "Запуск ддо початку"},
        {"garbled, three letters a key doubled, a pair of English", "Pfgecr ppf afqkjv ghjuhfvb",
         "Запуск зза файлом програми"},
        {"correct, three letters a key doubled", "The ppf file is here", "The ppf file is here"},
        // Known retyped only once the comma key in front is left out: ",let", ",neb".
        {"correct, a key that is a sign retyped", "Програма бдуе встановлена, бтуи теж",
         "Програма бдуе встановлена, бтуи теж"},
        // No word starts with a comma: "буе" retyped is ",et", which is no "et".
        {"correct, a comma key in front retyped", "буе замінено тоочним значенням",
         "буе замінено тоочним значенням"},
        // Three letters one slip from a word one way and from none the other settle the word
        // where its neighbours disagree, at the border of a garbled stretch.
        {"correct at the border, a key doubled",
         "Лише наадкористувач, яяк flvsyscnhfnjh? vj;t dbrjhbcnjdedfnb",
         "Лише наадкористувач, яяк адміністратор, може використовувати"},
        {"garbled at the border, a key doubled", "Довжина назв груп ytt vj;t",
         "Довжина назв груп нее може"},
        // Four Latin letters that read as a name, but retyped are one slip from a word, follow
        // the garbled words around them; among words typed right, or alone, they stay.
        {"four letters, a key beside, among garbled", "Zorj yt drfpfyj? afqk",
         "Ящко не вказано, файл"},
        {"four letters, two keys swapped, among garbled", "zrqb yt gjxbyf'nmcz p lt\"\"",
         "якйи не починається з де\"\""},
        {"four letters among words typed right", "chvt змінює консоль", "chvt змінює консоль"},
        {"four letters after an English word", "Hello zrqb", "Hello zrqb"},
        // No word starts with a comma key either way: ",etl" is "буед".
        {"garbled, a comma key in front", "ghjwtc ,etl pfgeotyj", "процес буед запущено"},
        // Nor does a word end with an opening bracket, a closing one nothing opened or a sign
        // twice: "міжж" is no "vs;;", "діїї" no "ls]]".
        {"correct, its last keys retyped are signs that end no word",
         "процесом і тим смим PID міжж сенасами, строку діїї",
         "процесом і тим смим PID міжж сенасами, строку діїї"},
        // A full stop and letters are a file's extension, unless retyped they are a word or one
        // slip from one.
        {"an extension among garbled words", "vjleksd .socet pf ljgjvjuj. fdnjvfnbxyj]",
         "модулів .socet за допомогою автоматичної"},
        {"a short extension", ".C db[slybq rjl C++, trdsdfktyn .c",
         ".C вихідний код C++, еквівалент .c"},
        // Signs that end a sentence or a clause leave a word's letters to be asked as typed.
        {"correct English before a full stop", "resembles that of a tere.",
         "resembles that of a tere."},
        {"correct English before a comma", "the file is in the dorectory,",
         "the file is in the dorectory,"},
        // A name one slip from a word retyped stays beside another name.
        {"a name after an acronym", "Пакет XZ Utils стискає", "Пакет XZ Utils стискає"},
        {"a name after an acronym among garbled words", "Gfrtn XZ Utils cnbcrf' afqkb",
         "Пакет XZ Utils стискає файли"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
    }
}

// A line typed with Caps Lock on by mistake comes back with the case of each letter turned, and
// its layout repaired too; case meant as it is stays.
TEST_F(Repair, CapsLockOnByMistake) {
    const Case cases[] = {
        {"a word", "hELLO", "Hello"},
        {"a line", "hELLO WORLD", "Hello world"},
        {"garbled too", "gHBDSN? ZR CGHFDB", "Привіт, як справи"},
        {"Ukrainian", "дОБРИЙ ДЕНЬ", "Добрий день"},
        {"capitals meant", "NASA IBM", "NASA IBM"},
        {"a line in capitals", "HELLO WORLD", "HELLO WORLD"},
        {"names written so", "iOS eBay kWh pH McDonald mRNA", "iOS eBay kWh pH McDonald mRNA"},
        {"a name among capitals", "iOS IS GREAT", "iOS IS GREAT"},
        {"after words typed right", "Так, gHBDSN", "Так, Привіт"},
        {"before words typed right", "hELLO WORLD, How are you", "Hello world, How are you"},
        {"Caps Lock pressed after a word", "Hello wORLD", "Hello World"},
        {"a name after a word", "Hello iOS", "Hello iOS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
        EXPECT_EQ(repairer_->caps_locked(c.text), c.repaired != std::string(c.text)) << c.name;
    }
}

// A word typed half on each layout, the layout switched inside it, comes back whole when one
// reading of it is a dictionary's word; words of both scripts meant so stay.
TEST_F(Repair, WordsTypedHalfOnEachLayout) {
    const Case cases[] = {
        {"Latin, then Cyrillic", "ghbвіт", "привіт"},
        {"among other words", "Ghbвіт, cdsn", "Привіт, світ"},
        {"Cyrillic, then Latin", "приdsn", "привіт"},
        {"English", "weaерук", "weather"},
        {"a name with an ending", "Linuxом", "Linuxом"},
        {"compounds", "TCP-порт Wi-Fi-мережа USB-флешка", "TCP-порт Wi-Fi-мережа USB-флешка"},
        {"an identifier", "x86-архітектура", "x86-архітектура"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairer_->repair(c.text), c.repaired) << c.name;
    }
}

// Copies share what was read from the cache but not what they remember while repairing: two
// copies on two threads give what one alone gives. Enough different words pass that each copy's
// memory of judged words grows and rehashes while the other reads and writes its own.
TEST_F(Repair, CopiesRepairOnThreadsOfTheirOwn) {
    std::vector<std::string> lines;
    std::mt19937 random(35);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int i = 0; i < 3000; ++i) {
        std::string line = "Ghbdsn? zr cghfdb?";
        for (int word = 0; word < 12; ++word) {
            line += ' ';
            for (int k = 0; k < 3 + word % 5; ++k) {
                line += static_cast<char>(letter(random));
            }
        }
        lines.push_back(line);
    }
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
        expected.push_back(Repairer(*repairer_).repair(line));
    }
    const Repairer first = *repairer_;
    Repairer second = first;
    second = *repairer_;
    std::vector<std::string> got_first(lines.size());
    std::vector<std::string> got_second(lines.size());
    std::thread other([&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            got_second[i] = second.repair(lines[i]);
        }
    });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        got_first[i] = first.repair(lines[i]);
    }
    other.join();
    EXPECT_EQ(got_first, expected);
    EXPECT_EQ(got_second, expected);
}

// A word is looked up in the dictionary as it is written; the apostrophes Ukrainian writes
// fold to "'" but are no capitals, so "м’ясо" is asked as a word in lower case.
TEST(Writing, ApostrophesAreNoCapitals) {
    using nimbra::repair::Writing;
    using nimbra::repair::writing_of;
    EXPECT_EQ(writing_of(U"м'ясо"), Writing::lower);
    EXPECT_EQ(writing_of(U"м\u2019ясо"), Writing::lower);
    EXPECT_EQ(writing_of(U"м\u02BCясо"), Writing::lower);
    EXPECT_EQ(writing_of(U"М\u2019ясо"), Writing::capitalised);
    EXPECT_EQ(writing_of(U"М\u02BCЯСО"), Writing::other);
    EXPECT_EQ(writing_of(U"PostgreSQL"), Writing::other);
}

} // namespace
