// What ORVALISv01.so offers the loader: its file name and the symbols its
// dynamic symbol table defines and exports, read from the ELF file itself.
#include "classichost/stand_in_host.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names of the defined global and weak symbols of default or protected
// visibility in the dynamic symbol table of a 64-bit ELF shared object.
std::set<std::string> defined_dynamic_symbols(const std::string& path)
{
    // Binary mode keeps the stream from translating any byte, so file offsets can be used directly
    // as indexes into the buffer.
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The stream buffer iterators copy raw bytes and skip no whitespace.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // The size test comes first so that the magic and class bytes are read only when they exist. A
    // file that could not be opened gives zero bytes and ends here too.
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64) {
        // ADD_FAILURE records the failure without returning, which suits a function with a result.
        // The empty set returned next then differs from the expected names as well.
        ADD_FAILURE() << path << " is not a 64-bit ELF file";
        return names;
    }
    auto at = [&bytes](size_t offset, size_t size) -> const char* {
        // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 90
        // and size 20, only 10 bytes remain, so the read throws instead of running past the
        // buffer.
        if (offset > bytes.size() || size > bytes.size() - offset) throw std::out_of_range("ELF read");
        return bytes.data() + offset;
    };
    Elf64_Ehdr header;
    // Structures are copied out of the byte buffer rather than read through a cast pointer, which
    // would depend on alignment and break aliasing rules.
    std::memcpy(&header, at(0, sizeof header), sizeof header);
    // All section headers are loaded before any is examined, because a symbol table refers to its
    // string table by section index and that section may come later.
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    // The stride is the entry size recorded in the file. With a table at offset 1000 and entries
    // of 64 bytes, section 3 is read from offset 1192.
    for (size_t i = 0; i < sections.size(); ++i)
        std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr)),
                    sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        // Only the dynamic symbol table counts here; a full symbol table may also list local names
        // that the loader does not offer.
        if (s.sh_type != SHT_DYNSYM) continue;
        // For a symbol table, sh_link is the index of the section holding its names. The checked
        // access throws on an index outside the section list.
        const Elf64_Shdr& strings = sections.at(s.sh_link);
        // Entry 0 of an ELF symbol table is reserved and names nothing, so the scan starts at 1.
        for (size_t i = 1; i < s.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym sym;
            std::memcpy(&sym, at(s.sh_offset + i * sizeof sym, sizeof sym), sizeof sym);
            const int binding = ELF64_ST_BIND(sym.st_info);
            const int visibility = ELF64_ST_VISIBILITY(sym.st_other);
            // Undefined entries are imports that the library expects from elsewhere, not symbols
            // it provides.
            if (sym.st_shndx == SHN_UNDEF) continue;
            // Unique binding is a GNU extension that is also visible to other modules, so such a
            // symbol must be listed in the expected set like a global one.
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
            if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
            // This checks only that the first byte of the name lies in the file; the bounded
            // length below stops at the end of the buffer if no terminator follows.
            const char* name = at(strings.sh_offset + sym.st_name, 1);
            names.insert(std::string(name, strnlen(name, bytes.data() + bytes.size() - name)));
        }
    }
    return names;
}

TEST(ToolboxExports, FileIsNamedAfterItsGatewayEntry)
{
    const std::string path = classichost::toolbox_path();
    // When the path has no slash, npos + 1 wraps to 0 and the whole path is compared.
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "ORVALISv01.so");
}

TEST(ToolboxExports, DynamicSymbolTableDefinesExactlyTheToolboxRoutines)
{
    // Adding or removing an export means editing this list. Its order is free, since the set sorts
    // the names.
    const std::set<std::string> expected = {
        "ORVALISv01_gateway_",
        // Interface functions.
        "c_intAREG",
        "c_intAVRG",
        "c_intCONVDATE",
        "c_intGR4J",
        "c_intGR2M",
        "c_intETP",
        "c_intPROPAG",
        "c_intGENEPAR",
        "c_intGENEPLUIE",
        "c_intCORRIGE",
        // Computation routines.
        "c_GR4J",
        "c_GR2M",
        "c_PROPAG",
        "c_CONVDATE",
        "c_ETP",
        "c_GENEPAR",
        "c_GENEPLUIE",
        "c_CORRIGE",
        "c_AVRG",
        "c_AREG",
        // Auxiliary routines.
        "SS1",
        "SS2",
        "UH1",
        "UH2",
        "UHDEC",
        "DATE2DOUBLE",
        "DEMAIN",
        "ROUND",
        "FOUR",
        "RAYONEXT",
        "TRONC",
        "COMP",
        // Run states, criteria and calibration.
        "orvalis_status_message",
        "orvalis_gr4j_initial_state",
        "orvalis_gr4j_run",
        "orvalis_gr2m_initial_state",
        "orvalis_gr2m_run",
        "orvalis_gr5j_initial_state",
        "orvalis_gr5j_run",
        "orvalis_gr6j_initial_state",
        "orvalis_gr6j_run",
        "orvalis_gr1a_initial_state",
        "orvalis_gr1a_run",
        "orvalis_propag_run",
        "orvalis_areg_rows",
        "orvalis_etp_run",
        "orvalis_corrige_run",
        "orvalis_rain_table_unestimated",
        "orvalis_genepluie_initial_state",
        "orvalis_genepluie_run",
        "orvalis_undefined_reason",
        "orvalis_criterion",
        "orvalis_criteria_start",
        "orvalis_criteria_add",
        "orvalis_criteria_next_pass",
        "orvalis_criteria_score",
        "orvalis_criterion_name",
        "orvalis_transform_name",
        "orvalis_transform_parts",
        "orvalis_composite_score",
        "orvalis_default_bounds",
        "orvalis_model_parameters",
        "orvalis_model_accepts_step",
        "orvalis_default_runs",
        "orvalis_calibrate",
        "orvalis_calibrate_many",
        // PE from daily temperatures and the snow routine.
        "orvalis_pe_oudin", "orvalis_snow_defaults", "orvalis_snow_initial_state", "orvalis_snow_run",
        // The models fed by the snow routine.
        "orvalis_snow_model_base", "orvalis_snow_model_state_length", "orvalis_snow_model_initial_state",
        "orvalis_snow_model_run",
        // The trace switch.
        "orvalis_set_trace",
        "orvalis_trace_mode",
        // The cap on result sizes.
        "orvalis_set_result_cap",
        "orvalis_result_cap",
        // Ensemble forecasts, hindcasts and their verification.
        "orvalis_forecast_years", "orvalis_forecast_work_size", "orvalis_forecast", "orvalis_forecast_uniform",
        "orvalis_crps", "orvalis_sorted_quantile", "orvalis_verify_lead", "orvalis_hindcast_issues",
        "orvalis_hindcast_work_size", "orvalis_hindcast", "orvalis_hindcast_summarise",
    };
    // Set equality works both ways: a missing routine fails the test, and so does a helper
    // exported by accident.
    EXPECT_EQ(defined_dynamic_symbols(classichost::toolbox_path()), expected);
}

} // namespace
