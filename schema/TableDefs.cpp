/*
 * Describes every table the program creates, column by column, and answers lookups of tables and
 * columns by name in any letter case. Small helpers build ColumnDef values that Catalogue::build
 * hands to add, which forces key columns non-null and files BOL apart from the permanent tables.
 * One catalogue is built on first use; its constructor then fills the pointer list and the
 * upper-case name indexes, which all point into the stored tables, so those vectors must not
 * change afterwards. Each public function reads that single shared instance.
 */
#include "TableDefs.h"

#include <QHash>

namespace hv::schema {

using namespace Qt::StringLiterals;

using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

// Size and scale default to 0 for the types that take no width; for VarChar and Char the size is
// the width, for Decimal it is the precision.
ColumnDef column(const char* name, ColumnType type, int size = 0, int scale = 0)
{
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.size = size;
    c.scale = scale;
    return c;
}

ColumnDef varChar(const char* name, int width) { return column(name, ColumnType::VarChar, width); }
ColumnDef charCol(const char* name, int width) { return column(name, ColumnType::Char, width); }
ColumnDef integer(const char* name) { return column(name, ColumnType::Int); }
ColumnDef tinyInt(const char* name) { return column(name, ColumnType::TinyInt); }
ColumnDef bigInt(const char* name) { return column(name, ColumnType::BigInt); }
ColumnDef bit(const char* name) { return column(name, ColumnType::Bit); }
ColumnDef money(const char* name) { return column(name, ColumnType::Money); }
ColumnDef decimal(const char* name, int precision, int scale) { return column(name, ColumnType::Decimal, precision, scale); }
ColumnDef dateTime(const char* name) { return column(name, ColumnType::DateTime); }
ColumnDef ntext(const char* name) { return column(name, ColumnType::NText); }
ColumnDef image(const char* name) { return column(name, ColumnType::Image); }

// The modifiers take the column by value and return a changed copy, so they nest as in
// notNull(varChar(...)).
ColumnDef notNull(ColumnDef c)
{
    c.nullable = false;
    return c;
}

// The default is a whole number, used here for int, tinyint and bit columns, so a bit default is
// given as 0 or 1.
ColumnDef notNullDefault(ColumnDef c, qint64 value)
{
    c.nullable = false;
    c.defaultValue = value;
    return c;
}

// An identity column is always made non-null, whatever was set on it before.
ColumnDef identity(ColumnDef c)
{
    c.identity = true;
    c.nullable = false;
    return c;
}

// permanent holds every table but BOL in the order add saw them; all points at those and then at
// bol.
struct Catalogue {
    std::vector<TableDef> permanent;
    TableDef bol;
    std::vector<const TableDef*> all;
    QHash<QString, const TableDef*> byName;      // upper-case name
    // Shared by all tables: a column name spelled alike in two tables keeps the later spelling, as
    // QHash::insert replaces the earlier value.
    QHash<QString, QString> columnNames;         // upper-case column -> own spelling

    // Every key column is forced non-null even when built with a plain helper, so CaNo in Carriers
    // ends up non-null although varChar left it nullable.
    void add(QStringView name, std::vector<ColumnDef> columns, std::initializer_list<QStringView> key)
    {
        TableDef t;
        t.name = name.toString();
        t.columns = std::move(columns);
        for (QStringView k : key)
            t.key << k.toString();
        for (ColumnDef& c : t.columns)
            if (t.isKeyColumn(c.name))
                c.nullable = false;   // key columns are never null
        // BOL is held apart so that permanentTables and permanentTableNames never include it; a
        // second BOL entry would replace the first.
        if (t.name == u"BOL")
            bol = std::move(t);
        else
            permanent.push_back(std::move(t));
    }

    Catalogue()
    {
        // build runs before any pointer is taken, since pushing into permanent may reallocate it
        // and leave earlier pointers dangling.
        build();
        for (const TableDef& t : permanent)
            all.push_back(&t);
        // bol goes last, so allTables lists the permanent tables in creation order and then BOL,
        // and byName finds BOL like any other table.
        all.push_back(&bol);
        for (const TableDef* t : all) {
            // Keys are upper-cased so lookups ignore case; findTable and canonicalColumnName
            // upper-case the asked name the same way.
            byName.insert(t->name.toUpper(), t);
            for (const ColumnDef& c : t->columns)
                columnNames.insert(c.name.toUpper(), c.name);
        }
    }

    void build();
};

// Every table, the permanent ones in creation order. Each column list is the table's column
// order; docs/schema.md tells how each type is stored.
void Catalogue::build()
{
    // The third argument of each add call lists the table's key columns; an empty list, as for
    // Defaults, gives a table with no key.
    add(u"BackupControl",
        {notNull(varChar("Bkup_File", 80)),
         bit("Bkup_StartsWith"),
         charCol("Bkup_Orig", 1),
         bit("Bkup_Check"),
         integer("Bkup_Keys")},
        {u"Bkup_File"});
    add(u"CarInfo",
        {varChar("CFLaNo", 30),
         integer("CFSubNo"),
         integer("CFHandQty"),
         varChar("CFHandType", 5),
         integer("CFPkgQty"),
         varChar("CFPkgType", 5),
         integer("CFWeight"),
         bit("CFHazmat"),
         varChar("CFDesc", 40),
         varChar("CFLTLNMFC", 10),
         varChar("CFLTLClass", 6),
         varChar("CFInvItemNo", 20),
         bigInt("CFInvNo"),
         integer("CFInvQty")},
        {u"CFLaNo", u"CFSubNo"});
    add(u"CarInfoPD",
        {varChar("CFPDNo", 20),
         integer("CFPDHandQty"),
         varChar("CFPDHandType", 5),
         integer("CFPDPkgQty"),
         varChar("CFPDPkgType", 5),
         integer("CFPDWeight"),
         bit("CFPDHazmat"),
         varChar("CFPDDesc", 40),
         varChar("CFPDLTLNMFC", 10),
         varChar("CFPDLTLClass", 6),
         varChar("CFPDDesc2", 40),
         varChar("CFPDDesc3", 40),
         varChar("CFPDDesc4", 40),
         varChar("CFPDDesc5", 40),
         varChar("CFPDDesc6", 40),
         integer("CFPDInvRemQty"),
         varChar("CFPDInvDefCoNo", 10),
         varChar("CFPDInvDefCaNo", 10),
         varChar("CFPDInvDefOrNo", 10),
         ntext("CFPDInvNotes"),
         integer("CFPDInvQtyPerPkg")},
        {u"CFPDNo"});
    // The indexes set through permanent.back() attach to the table just added, so each such line
    // must stay directly after its own add call.
    add(u"Carriers",
        {varChar("CaNo", 10),
         varChar("CaName", 30),
         varChar("CaAddr1", 30),
         varChar("CaAddr2", 30),
         varChar("CaCity", 25),
         varChar("CaState", 2),
         varChar("CaPostal", 10),
         varChar("CaCountry", 30),
         varChar("CaPhone", 14),
         varChar("CaFax", 14),
         varChar("CaEMail", 60),
         varChar("CaWeb", 60),
         varChar("CaContact1", 30),
         varChar("CaPhone1", 14),
         varChar("CaExt1", 5),
         varChar("CaContact2", 30),
         varChar("CaPhone2", 14),
         varChar("CaExt2", 5),
         ntext("CaNotes"),
         money("CaCODFee"),
         varChar("CaHazmatRegNo", 15),
         varChar("CaSCAC", 4),
         bit("CaNMFC")},
        {u"CaNo"});
    // The bill list sorted by the carrier's name reads the carriers in name order.
    permanent.back().indexes = {{u"CaName"_s}};
    add(u"Cons",
        {varChar("CoNo", 10),
         varChar("CoName", 30),
         varChar("CoAddr1", 30),
         varChar("CoAddr2", 30),
         varChar("CoCity", 25),
         varChar("CoState", 2),
         varChar("CoPostal", 10),
         varChar("CoCounty", 25),
         varChar("CoCountry", 30),
         varChar("CoPhone", 14),
         varChar("CoFax", 14),
         varChar("CoEMail", 60),
         varChar("CoWeb", 60),
         varChar("CoContact1", 30),
         varChar("CoPhone1", 14),
         varChar("CoExt1", 5),
         varChar("CoContact2", 30),
         varChar("CoPhone2", 14),
         varChar("CoExt2", 5),
         ntext("CoNotes"),
         tinyInt("CoFreightPrepaid"),
         bit("CoCODPrepaid"),
         bit("CoAcceptCheck"),
         ntext("CoSpclInst"),
         ntext("CoHazmatStmt")},
        {u"CoNo"});
    // The bill list sorted by the consignee's name or city reads the consignees in that order.
    permanent.back().indexes = {{u"CoName"_s}, {u"CoCity"_s}};
    add(u"Control",
        {notNullDefault(integer("Ctrl_Key"), 1),
         varChar("Ctrl_Junk00", 61),
         varChar("Ctrl_Junk01", 61),
         varChar("Ctrl_Junk02", 61),
         varChar("Ctrl_Junk03", 37),
         varChar("Ctrl_Junk04", 61)},
        {u"Ctrl_Key"});
    // A two-column key like CarInfo's, made of its own CILaNo and CISubNo.
    add(u"CustOrderInfo",
        {varChar("CILaNo", 30),
         integer("CISubNo"),
         varChar("CIOrderNo", 20),
         integer("CIPkgs"),
         integer("CIWeight"),
         bit("CIPallet"),
         varChar("CIInfo", 30)},
        {u"CILaNo", u"CISubNo"});
    // DefNo is decimal(14, 2): up to 14 digits, 2 of them after the point, such as
    // 123456789012.34.
    add(u"Defaults",
        {varChar("DefNoPrefix", 11),
         decimal("DefNo", 14, 2),
         varChar("DefOrigins", 1),
         tinyInt("DefLang"),
         tinyInt("DefBillType"),
         bit("DefSecurity"),
         bit("DefLaNoPrint"),
         integer("DefCopies"),
         dateTime("DefLastTruncDate"),
         varChar("DefQueryFolder", 100),
         bit("DefBOLBarcode"),
         bit("DefProBarcode"),
         ntext("DefPrintEMailBody"),
         varChar("DefDymoLabelFile", 200),
         varChar("DefDymoShipFrom", 30),
         varChar("DefDymoShipTo", 30),
         varChar("DefDymoPostnet", 10),
         notNullDefault(bit("DefLabelPrintCarrier"), 0),
         varChar("DefLaRemitToOrNo", 10),
         notNullDefault(tinyInt("DefNoEANLength"), 7)},
        {});
    add(u"ImportDefs",
        {integer("ImpDefNo"),
         varChar("ImpDefName", 50),
         tinyInt("ImpDefFile"),
         tinyInt("ImpDefType"),
         bit("ImpDefHeader"),
         ntext("ImpDefFields"),
         varChar("ImpDefPath", 200),
         varChar("ImpDefFileName", 50),
         tinyInt("ImpDefDelimiter")},
        {u"ImpDefNo"});
    // Three columns form the key, so one item number may appear again with a different InvNo or
    // InvLaNo.
    add(u"Inventory",
        {varChar("InvItemNo", 20),
         bigInt("InvNo"),
         varChar("InvLaNo", 30),
         varChar("InvSuppNo", 10),
         varChar("InvLocNo", 25),
         integer("InvOrigQty"),
         integer("InvRemQty"),
         dateTime("InvDateRecd"),
         integer("InvBOLQty"),
         ntext("InvNotes")},
        {u"InvItemNo", u"InvNo", u"InvLaNo"});
    add(u"InvenLoc",
        {varChar("InvLNo", 25),
         varChar("InvLDesc", 100)},
        {u"InvLNo"});
    add(u"InvenSupp",
        {varChar("InvSNo", 10),
         varChar("InvSName", 30),
         varChar("InvSAddr1", 30),
         varChar("InvSAddr2", 30),
         varChar("InvSCity", 25),
         varChar("InvSState", 2),
         varChar("InvSPostal", 10),
         varChar("InvSCounty", 25),
         varChar("InvSCountry", 30),
         varChar("InvSPhone", 14),
         varChar("InvSFax", 14),
         varChar("InvSEMail", 60),
         varChar("InvSWeb", 60),
         varChar("InvSContact1", 30),
         varChar("InvSPhone1", 14),
         varChar("InvSExt1", 5),
         varChar("InvSContact2", 30),
         varChar("InvSPhone2", 14),
         varChar("InvSExt2", 5),
         ntext("InvSNotes")},
        {u"InvSNo"});
    // Five columns take notNullDefault, so rows inserted without them get the listed value instead
    // of null. In each index list below every inner list is one index with its columns in order:
    // Lading gets seven, Cons two single-column ones.
    add(u"Lading",
        {varChar("LaNo", 30),
         dateTime("LaDate"),
         varChar("LaCaNo", 10),
         varChar("LaCoNo", 10),
         money("LaCODAmt"),
         money("LaCODFee"),
         tinyInt("LaPrepaid"),
         ntext("LaNotes"),
         bit("LaCODPrepaid"),
         bit("LaCODEnabled"),
         varChar("LaOrNo", 10),
         varChar("LaOrSID", 25),
         varChar("LaCoCID", 25),
         bit("LaMasterBOL"),
         varChar("LaCaTrailer", 20),
         varChar("LaCaSealNos", 25),
         varChar("LaUseCoRefAsRemitTo", 1),
         varChar("LaRemitToOrNo", 10),
         integer("LaCopies"),
         bit("LaOrFOB"),
         bit("LaCoFOB"),
         varChar("LaCoLocNo", 10),
         varChar("LaCaSCAC", 4),
         bit("LaCaNMFC"),
         varChar("LaCaProNo", 20),
         ntext("LaOrHazmatStmt"),
         varChar("LaDecVal1", 10),
         varChar("LaDecVal2", 10),
         ntext("LaSpclInst"),
         bit("LaCoAcceptCheck"),
         notNullDefault(integer("LaPrintStyle"), 0),
         notNullDefault(integer("LaTrackStatus"), 0),
         ntext("LaTrackNotes"),
         money("LaFreightCharges"),
         notNullDefault(bit("LaHistory"), 0),
         notNullDefault(bit("LaShipped"), 0),
         notNullDefault(bit("LaExported"), 0),
         dateTime("LaExportDate"),
         money("LaRating"),
         varChar("LaDiv", 2),
         varChar("LaDept", 20)},
        {u"LaNo"});
    // The bill list's orders: each sort column of the bills, then the bill number, then the
    // history flag (so that the current-bills filter is read from the index); the history flag
    // alone, then the bill number, for the current bills by number and their count.
    permanent.back().indexes = {
        {u"LaHistory"_s, u"LaNo"_s},
        {u"LaDate"_s, u"LaNo"_s, u"LaHistory"_s},
        {u"LaOrNo"_s, u"LaNo"_s, u"LaHistory"_s},
        {u"LaOrSID"_s, u"LaNo"_s, u"LaHistory"_s},
        {u"LaCoNo"_s, u"LaNo"_s, u"LaHistory"_s},
        {u"LaCoCID"_s, u"LaNo"_s, u"LaHistory"_s},
        {u"LaCaNo"_s, u"LaNo"_s, u"LaHistory"_s},
    };
    // Each lookup table has a single column, which is also its key.
    add(u"LookCarDesc",
        {notNull(varChar("LUCarDesc", 40))},
        {u"LUCarDesc"});
    add(u"LookCarLTLClass",
        {notNull(varChar("LUCarLTLClass", 6))},
        {u"LUCarLTLClass"});
    add(u"LookCarLTLNMFC",
        {notNull(varChar("LUCarLTLNMFC", 10))},
        {u"LUCarLTLNMFC"});
    add(u"LookCarType",
        {notNull(varChar("LUCarType", 5))},
        {u"LUCarType"});
    add(u"Origins",
        {varChar("OrNo", 10),
         varChar("OrName", 30),
         varChar("OrAddr1", 30),
         varChar("OrAddr2", 30),
         varChar("OrCity", 25),
         varChar("OrState", 2),
         varChar("OrPostal", 10),
         varChar("OrCountry", 30),
         varChar("OrPhone", 14),
         varChar("OrFax", 14),
         varChar("OrEMail", 60),
         varChar("OrWeb", 60),
         varChar("OrContact1", 30),
         varChar("OrPhone1", 14),
         varChar("OrExt1", 5),
         varChar("OrContact2", 30),
         varChar("OrPhone2", 14),
         varChar("OrExt2", 5),
         ntext("OrNotes"),
         ntext("OrHazmatStmt")},
        {u"OrNo"});
    // The bill list sorted by the origin's name reads the origins in name order.
    permanent.back().indexes = {{u"OrName"_s}};
    // A key of user and report link allows one row per user per report.
    add(u"Path",
        {notNull(varChar("Path_UserID", 10)),
         notNull(varChar("Path_ReportLink", 40)),
         varChar("Path_Path", 100),
         varChar("Path_FileName", 60),
         dateTime("Path_RunDate"),
         dateTime("Path_RptStartDate"),
         dateTime("Path_RptEndDate")},
        {u"Path_UserID", u"Path_ReportLink"});
    add(u"QueryControl",
        {varChar("QyCtl_FName", 50),
         varChar("QyCtl_FType", 1),
         varChar("QyCtl_TName", 50),
         varChar("QyCtl_HName0", 50),
         varChar("QyCtl_HName1", 50),
         varChar("QyCtl_QName", 50),
         bit("QyCtl_Spcl"),
         bit("QyCtl_Show")},
        {u"QyCtl_FName"});
    // Only QyMast_ReportLink is the key, so two rows with the same report link cannot differ by
    // QyMast_UserID alone.
    add(u"QueryMaster",
        {varChar("QyMast_ReportLink", 50),
         varChar("QyMast_UserID", 10),
         varChar("QyMast_Title", 50),
         varChar("QyMast_Cat", 20),
         varChar("QyMast_SubCat", 20),
         varChar("QyMast_FieldDateAffects", 40),
         varChar("QyMast_SpecialRoutine", 50),
         ntext("QyMast_Data"),
         ntext("QyMast_SelectionCriteria"),
         integer("QyMast_LeftMargin"),
         integer("QyMast_TopMargin"),
         integer("QyMast_RightMargin"),
         integer("QyMast_BottomMargin"),
         bit("QyMast_Show")},
        {u"QyMast_ReportLink"});
    add(u"Queue",
        {integer("Queue_FileNo"),
         varChar("Queue_Title", 40),
         dateTime("Queue_RunDate"),
         dateTime("Queue_StartDate"),
         dateTime("Queue_EndDate"),
         varChar("Queue_UserID", 10),
         integer("Queue_Records"),
         varChar("Queue_Form", 20),
         varChar("Queue_ReportLink", 40),
         bit("Queue_Check")},
        {u"Queue_FileNo"});
    add(u"SpclInst",
        {integer("SINo"),
         ntext("SIText")},
        {u"SINo"});
    add(u"Users",
        {notNull(varChar("User_ID", 10)),
         varChar("User_Name", 30),
         varChar("User_Junk01", 61),
         ntext("User_Junk02"),
         ntext("User_Junk03"),
         varChar("User_LaNo", 30),
         dateTime("User_RptStartDate"),
         dateTime("User_RptEndDate")},
        {u"User_ID"});
    // BOLNo is the identity column, which ResyncIdentity finds through identityColumn; it is also
    // the table's key.
    add(u"BOL",
        {identity(integer("BOLNo")),
         integer("BOLPage"),
         varChar("BOLLaNo", 30),
         image("BOLLaBarcode"),
         dateTime("BOLLaDate"),
         varChar("BOLShName", 30),
         varChar("BOLShAddr1", 30),
         varChar("BOLShAddr2", 30),
         varChar("BOLShCity", 25),
         varChar("BOLShState", 2),
         varChar("BOLShPostal", 10),
         varChar("BOLShSID", 25),
         bit("BOLShFOB"),
         varChar("BOLShPhone", 14),
         varChar("BOLToName", 30),
         varChar("BOLToAddr1", 30),
         varChar("BOLToAddr2", 30),
         varChar("BOLToCity", 25),
         varChar("BOLToState", 2),
         varChar("BOLToPostal", 10),
         varChar("BOLToCID", 25),
         bit("BOLToFOB"),
         varChar("BOLToPhone", 14),
         varChar("BOLToLocNo", 10),
         varChar("BOLRemName", 30),
         varChar("BOLRemAddr1", 30),
         varChar("BOLRemAddr2", 30),
         varChar("BOLRemCity", 25),
         varChar("BOLRemState", 2),
         varChar("BOLRemPostal", 10),
         varChar("BOLRemPhone", 14),
         varChar("BOLCaName", 30),
         varChar("BOLCaTrailer", 20),
         varChar("BOLCaSealNos", 25),
         varChar("BOLCaSCAC", 4),
         varChar("BOLCaProNo", 20),
         image("BOLCaProNoBarcode"),
         integer("BOLLaPrepaid"),
         varChar("BOLLaPrepaidPre", 1),
         varChar("BOLLaPrepaidCol", 1),
         varChar("BOLLaPrepaid3rd", 1),
         bit("BOLLaMasterBOL"),
         ntext("BOLLaSpclInst"),
         varChar("BOLCIOrderNo", 20),
         integer("BOLCIPkgs"),
         integer("BOLCIWeight"),
         varChar("BOLCIWeightLbl", 15),
         integer("BOLCIPallet"),
         varChar("BOLCIPalletTxt", 15),
         varChar("BOLCIInfo", 30),
         integer("BOLCITotPkgs"),
         integer("BOLCITotWeight"),
         integer("BOLCFHandQty"),
         varChar("BOLCFHandType", 5),
         integer("BOLCFPkgQty"),
         varChar("BOLCFPkgType", 5),
         integer("BOLCFWeight"),
         varChar("BOLCFWeightLbl", 5),
         bit("BOLCFHazmat"),
         varChar("BOLCFDesc", 40),
         varChar("BOLCFLTLNMFC", 10),
         varChar("BOLCFLTLClass", 6),
         integer("BOLCFTotHandQty"),
         integer("BOLCFTotPkgQty"),
         integer("BOLCFTotWeight"),
         varChar("BOLLaDecVal1", 10),
         varChar("BOLLaDecVal2", 10),
         money("BOLLaCODAmt"),
         bit("BOLLaCODPrepaid"),
         varChar("BOLLaCODPrepaidPre", 1),
         varChar("BOLLaCODPrepaidCol", 1),
         bit("BOLLaCoAcceptCheck"),
         varChar("BOLLaCoAcceptCheckLbl", 30),
         bit("BOLLaCaNMFC"),
         ntext("BOLLaOrHazmatStmt"),
         varChar("BOLCaNo", 10),
         varChar("BOLCoNo", 10),
         varChar("BOLOrNo", 10),
         varChar("BOLRemOrNo", 10),
         bit("BOLRemUseCoRef"),
         money("BOLFreightCharges"),
         varChar("BOLLiabilityLbl", 130),
         varChar("BOLCopyright", 200),
         varChar("BOLNMFCMsg1", 150),
         varChar("BOLNMFCMsg2", 150),
         varChar("BOLNMFCMsg3", 150)},
        {u"BOLNo"});
}

const Catalogue& catalogue()
{
    // Built on first use; a function-local static is initialised once even under concurrent first
    // calls, and every accessor below shares it.
    static const Catalogue c;
    return c;
}

} // namespace

const std::vector<TableDef>& permanentTables()
{
    // The catalogue is const and never changed after construction, so callers may keep references
    // and pointers into this vector.
    return catalogue().permanent;
}

QStringList permanentTableNames()
{
    // A fresh list in creation order on each call, without BOL.
    QStringList names;
    for (const TableDef& t : catalogue().permanent)
        names << t.name;
    return names;
}

const TableDef& bolTable()
{
    // Returned on its own, as permanentTables leaves it out.
    return catalogue().bol;
}

const std::vector<const TableDef*>& allTables()
{
    // Points at the permanent tables and then BOL; the pointers stay valid for the program's life.
    return catalogue().all;
}

const TableDef* findTable(QStringView name)
{
    // Case-insensitive by upper-casing the asked name; an unknown name gives nullptr.
    return catalogue().byName.value(name.toString().toUpper(), nullptr);
}

QString canonicalTableName(QStringView name)
{
    const TableDef* t = findTable(name);
    // An empty string for an unknown table, otherwise the catalogue's spelling: "lading" gives
    // "Lading".
    return t ? t->name : QString();
}

const ColumnDef* findColumn(QStringView table, QStringView column)
{
    const TableDef* t = findTable(table);
    // Null when the table is unknown; otherwise whatever TableDef::column answers for the column.
    return t ? t->column(column) : nullptr;
}

const db::TableDef& requireTable(QStringView table)
{
    const TableDef* t = findTable(table);
    // An unknown table is thrown as UnknownColumn carrying the table's name and an empty column
    // name.
    if (!t)
        throw db::UnknownColumn(table.toString(), QString());
    return *t;
}

const db::ColumnDef& requireColumn(QStringView table, QStringView column)
{
    // Throws from requireTable for an unknown table; for the column it relies on
    // TableDef::requireColumn.
    return requireTable(table).requireColumn(column);
}

QString canonicalColumnName(QStringView column)
{
    // Searched across every table at once, not per table; an unknown column gives an empty string.
    return catalogue().columnNames.value(column.toString().toUpper());
}

} // namespace hv::schema
