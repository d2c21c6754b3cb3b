#include "repair/compiled_cache.h"

#include "repair/affix_expander.h"
#include "repair/dictionary_missing.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::repair {

namespace {

constexpr char magic[8] = {'N', 'I', 'M', 'B', 'R', 'A', 'R', 'C'};
constexpr std::uint32_t format_version = 5;
// More languages than this are no user's layouts.
constexpr std::uint32_t max_languages = 8;
constexpr std::size_t alignment = 64;

// The letter models count every this many forms: the letter statistics of a few hundred
// thousand forms are those of millions, in a fraction of the time.
constexpr std::size_t model_sampling = 4;

struct Section {
    std::uint64_t filter_offset;
    std::uint64_t filter_words;
    std::uint64_t check_offset;
    std::uint64_t check_words;
    std::uint64_t model_offset;
    std::uint64_t model_floats;
};

// The start of the file. The checksum covers every byte after it.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t languages;
    std::uint64_t file_size;
    std::uint64_t checksum;
    std::uint64_t key_size; // the key follows the header
    Section sections[max_languages];
};
static_assert(sizeof(Header) % 8 == 0);
constexpr std::size_t checked_from = offsetof(Header, key_size);

std::size_t aligned(std::size_t size) noexcept {
    return (size + alignment - 1) / alignment * alignment;
}

// Over a whole number of 64-bit words.
std::uint64_t checksum(const unsigned char* data, std::size_t size) noexcept {
    std::uint64_t sum = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        sum = (sum ^ word) * 0x100000001B3ULL;
        sum ^= sum >> 29;
    }
    return sum;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return std::nullopt;
    }
    return text;
}

bool readable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

} // namespace

struct CompiledCache::Storage {
    std::vector<std::uint64_t> owned;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    void* mapped = nullptr;

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() {
        if (mapped != nullptr) {
            ::munmap(mapped, size);
        }
    }
    const Header& header() const noexcept { return *reinterpret_cast<const Header*>(bytes); }
};

std::vector<DictionaryFiles> CompiledCache::locate(const std::vector<Language>& languages,
                                                   const std::vector<std::string>& dirs) {
    std::vector<DictionaryFiles> files(languages.size());
    std::string missing;
    std::string packages;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const Language& language = languages[i];
        for (const std::string& dir : dirs) {
            const std::string base = dir + "/" + language.dictionary;
            if (readable(base + ".aff") && readable(base + ".dic")) {
                files[i] = {base + ".aff", base + ".dic"};
                break;
            }
        }
        if (files[i].aff.empty()) {
            missing += (missing.empty() ? "" : " and ") + language.dictionary;
            packages += (packages.empty() ? "" : " ") + language.package;
        }
    }
    if (!missing.empty()) {
        throw DictionaryMissing("no hunspell dictionary " + missing +
                                " for the word-by-word repair; install the Debian packages " +
                                packages);
    }
    return files;
}

std::string CompiledCache::key_of(const std::string& layouts,
                                  const std::vector<DictionaryFiles>& files) {
    std::string key = layouts + '\n';
    for (const DictionaryFiles& dictionary : files) {
        for (const std::string& path : {dictionary.aff, dictionary.dic}) {
            struct stat info {};
            ::stat(path.c_str(), &info);
            key += path + '\t' + std::to_string(info.st_size) + '\t' +
                   std::to_string(info.st_mtim.tv_sec) + '.' +
                   std::to_string(info.st_mtim.tv_nsec) + '\n';
        }
    }
    return key;
}

std::optional<CompiledCache> CompiledCache::load(const std::vector<Language>& languages,
                                                 const std::string& path, const std::string& key) {
    const int fd =
        languages.size() <= max_languages ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    const bool sized =
        ::fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(Header));
    void* mapped = sized ? ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                  MAP_PRIVATE, fd, 0)
                         : MAP_FAILED;
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    auto storage = std::make_shared<Storage>();
    storage->mapped = mapped;
    storage->bytes = static_cast<const unsigned char*>(mapped);
    storage->size = static_cast<std::size_t>(info.st_size);

    const Header& header = storage->header();
    const bool fits = std::memcmp(header.magic, magic, sizeof magic) == 0 &&
                      header.version == format_version && header.languages == languages.size() &&
                      header.file_size == storage->size && storage->size % 8 == 0 &&
                      header.key_size <= storage->size - sizeof(Header);
    if (!fits ||
        std::string_view(reinterpret_cast<const char*>(storage->bytes + sizeof(Header)),
                         header.key_size) != key ||
        checksum(storage->bytes + checked_from, storage->size - checked_from) != header.checksum) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const Section& section = header.sections[i];
        // A letter model is read without bounds: its table must be the one of the language's
        // letters.
        if (section.model_floats != LetterModel(languages[i].letters).table_size()) {
            return std::nullopt;
        }
        // Counted in items, so that no count, however large, wraps around.
        const auto within = [&](std::uint64_t offset, std::uint64_t count, std::size_t item) {
            return offset % alignment == 0 && offset <= storage->size &&
                   count <= (storage->size - offset) / item;
        };
        if (!within(section.filter_offset, section.filter_words, 8) ||
            !within(section.check_offset, section.check_words, 8) ||
            !within(section.model_offset, section.model_floats, sizeof(float))) {
            return std::nullopt;
        }
    }
    return CompiledCache(std::move(storage));
}

namespace {

// What a part of a dictionary gives: the hashes of its forms, and its letters counted.
struct Derived {
    std::vector<std::uint64_t> hashes;
    LetterModel model;
};

Derived derive(const AffixExpander& expander, std::string_view dic, bool part,
               const Language& language) {
    Derived derived{{}, LetterModel(language.letters)};
    std::u32string folded;
    std::size_t forms = 0;
    expander.expand(
        dic,
        [&](std::u32string_view form) {
            folded.assign(form);
            for (char32_t& c : folded) {
                c = fold(c);
            }
            derived.hashes.push_back(word_hash(folded, static_cast<unsigned>(writing_of(form))));
            if (forms++ % model_sampling == 0) {
                derived.model.count(folded);
            }
        },
        part);
    return derived;
}

} // namespace

// Each dictionary is read in two halves at once (a first run waits for this).
CompiledCache CompiledCache::build(const std::vector<Language>& languages,
                                   const std::vector<DictionaryFiles>& files,
                                   const std::string& key) {
    if (languages.size() > max_languages || files.size() != languages.size()) {
        throw DictionaryMissing("the repair takes at most " + std::to_string(max_languages) +
                                " languages");
    }
    const std::size_t count = languages.size();
    std::vector<std::vector<std::uint64_t>> filters(count);
    std::vector<std::vector<std::uint64_t>> checks(count);
    std::vector<std::vector<float>> models(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Language& language = languages[i];
        const std::optional<std::string> aff = read_file(files[i].aff);
        const std::optional<std::string> dic = read_file(files[i].dic);
        if (!aff || !dic) {
            throw DictionaryMissing("cannot read the hunspell dictionary " + language.dictionary +
                                    "; reinstall the Debian package " + language.package);
        }
        const AffixExpander expander(*aff);
        const std::string_view text = *dic;
        const std::size_t cut = std::min(text.find('\n', text.size() / 2), text.size());
        auto second_half = std::async(std::launch::async, [&] {
            return derive(expander, text.substr(std::min(cut + 1, text.size())), true, language);
        });
        Derived first = derive(expander, text.substr(0, cut), false, language);
        const Derived second = second_half.get();
        first.model.add(second.model);
        filters[i] = WordFilter::build({first.hashes, second.hashes});
        checks[i] = WordFilter::build({first.hashes, second.hashes}, true);
        models[i] = first.model.table();
    }

    // The header, the key, then each language's filter and model, every part 64-byte aligned.
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.version = format_version;
    header.languages = static_cast<std::uint32_t>(count);
    header.key_size = key.size();
    std::size_t size = aligned(sizeof(Header) + key.size());
    for (std::size_t i = 0; i < count; ++i) {
        header.sections[i].filter_offset = size;
        header.sections[i].filter_words = filters[i].size();
        size = aligned(size + filters[i].size() * 8);
        header.sections[i].check_offset = size;
        header.sections[i].check_words = checks[i].size();
        size = aligned(size + checks[i].size() * 8);
        header.sections[i].model_offset = size;
        header.sections[i].model_floats = models[i].size();
        size = aligned(size + models[i].size() * sizeof(float));
    }
    header.file_size = size;

    auto storage = std::make_shared<Storage>();
    storage->owned.assign(size / 8, 0);
    auto* bytes = reinterpret_cast<unsigned char*>(storage->owned.data());
    std::memcpy(bytes + sizeof(Header), key.data(), key.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(bytes + header.sections[i].filter_offset, filters[i].data(),
                    filters[i].size() * 8);
        std::memcpy(bytes + header.sections[i].check_offset, checks[i].data(),
                    checks[i].size() * 8);
        std::memcpy(bytes + header.sections[i].model_offset, models[i].data(),
                    models[i].size() * sizeof(float));
    }
    std::memcpy(bytes, &header, sizeof header);
    header.checksum = checksum(bytes + checked_from, size - checked_from);
    std::memcpy(bytes, &header, sizeof header);
    storage->bytes = bytes;
    storage->size = size;
    return CompiledCache(std::move(storage));
}

bool CompiledCache::store(const std::string& path) const {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    bool written = true;
    for (std::size_t at = 0; written && at < storage_->size;) {
        const ssize_t put = ::write(fd, storage_->bytes + at, storage_->size - at);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        written = put > 0;
        at += written ? static_cast<std::size_t>(put) : 0;
    }
    written = written && ::fchmod(fd, 0644) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

WordFilter CompiledCache::filter(std::size_t language) const noexcept {
    const Section& section = storage_->header().sections[language];
    return WordFilter(
        {reinterpret_cast<const std::uint64_t*>(storage_->bytes + section.filter_offset),
         section.filter_words});
}

WordFilter CompiledCache::check(std::size_t language) const noexcept {
    const Section& section = storage_->header().sections[language];
    return WordFilter(
        {reinterpret_cast<const std::uint64_t*>(storage_->bytes + section.check_offset),
         section.check_words});
}

std::span<const float> CompiledCache::model(std::size_t language) const noexcept {
    const Section& section = storage_->header().sections[language];
    return {reinterpret_cast<const float*>(storage_->bytes + section.model_offset),
            section.model_floats};
}

} // namespace nimbra::repair
