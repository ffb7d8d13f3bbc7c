-- Create statements of the Halvern tables in Transact-SQL form, one line per column.
-- Each statement ends at a line GO.

Create Table dbo.BackupControl
(Bkup_File Varchar(80) Not Null Primary Key,
Bkup_StartsWith Bit,
Bkup_Orig Char(1),
Bkup_Check Bit,
Bkup_Keys Int)
GO

Create Table dbo.CarInfo
(CFLaNo Varchar(30),
CFSubNo Int,
CFHandQty Int,
CFHandType Varchar(5),
CFPkgQty Int,
CFPkgType Varchar(5),
CFWeight Int,
CFHazmat Bit,
CFDesc Varchar(40),
CFLTLNMFC Varchar(10),
CFLTLClass Varchar(6),
CFInvItemNo Varchar(20),
CFInvNo Bigint,
CFInvQty Int,
Primary Key (CFLaNo, CFSubNo))
GO

Create Table dbo.CarInfoPD
(CFPDNo Varchar(20) Primary Key,
CFPDHandQty Int,
CFPDHandType Varchar(5),
CFPDPkgQty Int,
CFPDPkgType Varchar(5),
CFPDWeight Int,
CFPDHazmat Bit,
CFPDDesc Varchar(40),
CFPDLTLNMFC Varchar(10),
CFPDLTLClass Varchar(6),
CFPDDesc2 Varchar(40),
CFPDDesc3 Varchar(40),
CFPDDesc4 Varchar(40),
CFPDDesc5 Varchar(40),
CFPDDesc6 Varchar(40),
CFPDInvRemQty Int,
CFPDInvDefCoNo Varchar(10),
CFPDInvDefCaNo Varchar(10),
CFPDInvDefOrNo Varchar(10),
CFPDInvNotes Ntext,
CFPDInvQtyPerPkg Int)
GO

Create Table dbo.Carriers
(CaNo Varchar(10) Primary Key,
CaName Varchar(30),
CaAddr1 Varchar(30),
CaAddr2 Varchar(30),
CaCity Varchar(25),
CaState Varchar(2),
CaPostal Varchar(10),
CaCountry Varchar(30),
CaPhone Varchar(14),
CaFax Varchar(14),
CaEMail Varchar(60),
CaWeb Varchar(60),
CaContact1 Varchar(30),
CaPhone1 Varchar(14),
CaExt1 Varchar(5),
CaContact2 Varchar(30),
CaPhone2 Varchar(14),
CaExt2 Varchar(5),
CaNotes Ntext,
CaCODFee Money,
CaHazmatRegNo Varchar(15),
CaSCAC Varchar(4),
CaNMFC Bit)
GO

Create Table dbo.Cons
(CoNo Varchar(10) Primary Key,
CoName Varchar(30),
CoAddr1 Varchar(30),
CoAddr2 Varchar(30),
CoCity Varchar(25),
CoState Varchar(2),
CoPostal Varchar(10),
CoCounty Varchar(25),
CoCountry Varchar(30),
CoPhone Varchar(14),
CoFax Varchar(14),
CoEMail Varchar(60),
CoWeb Varchar(60),
CoContact1 Varchar(30),
CoPhone1 Varchar(14),
CoExt1 Varchar(5),
CoContact2 Varchar(30),
CoPhone2 Varchar(14),
CoExt2 Varchar(5),
CoNotes Ntext,
CoFreightPrepaid TinyInt,
CoCODPrepaid Bit,
CoAcceptCheck Bit,
CoSpclInst Ntext,
CoHazmatStmt Ntext)
GO

Create Table dbo.Control
(Ctrl_Key Int Not Null Default 1 Primary Key,
Ctrl_Junk00 Varchar(61),
Ctrl_Junk01 Varchar(61),
Ctrl_Junk02 Varchar(61),
Ctrl_Junk03 Varchar(37),
Ctrl_Junk04 Varchar(61))
GO

Create Table dbo.CustOrderInfo
(CILaNo Varchar(30),
CISubNo Int,
CIOrderNo Varchar(20),
CIPkgs Int,
CIWeight Int,
CIPallet Bit,
CIInfo Varchar(30),
Primary Key (CILaNo, CISubNo))
GO

Create Table dbo.Defaults
(DefNoPrefix Varchar(11),
DefNo Decimal(14,2),
DefOrigins Varchar(1),
DefLang TinyInt,
DefBillType TinyInt,
DefSecurity Bit,
DefLaNoPrint Bit,
DefCopies Int,
DefLastTruncDate DateTime,
DefQueryFolder Varchar(100),
DefBOLBarcode Bit,
DefProBarcode Bit,
DefPrintEMailBody Ntext,
DefDymoLabelFile Varchar(200),
DefDymoShipFrom Varchar(30),
DefDymoShipTo Varchar(30),
DefDymoPostnet Varchar(10),
DefLabelPrintCarrier Bit Not Null Default 0,
DefLaRemitToOrNo Varchar(10),
DefNoEANLength TinyInt Not Null Default 7)
GO

Create Table dbo.ImportDefs
(ImpDefNo Int Primary Key,
ImpDefName Varchar(50),
ImpDefFile Tinyint,
ImpDefType Tinyint,
ImpDefHeader Bit,
ImpDefFields Ntext,
ImpDefPath Varchar(200),
ImpDefFileName Varchar(50),
ImpDefDelimiter Tinyint)
GO

Create Table dbo.Inventory
(InvItemNo Varchar(20),
InvNo Bigint,
InvLaNo Varchar(30),
InvSuppNo Varchar(10),
InvLocNo Varchar(25),
InvOrigQty Int,
InvRemQty Int,
InvDateRecd Datetime,
InvBOLQty Int,
InvNotes Ntext
Primary Key (InvItemNo, InvNo, InvLaNo))
GO

Create Table dbo.InvenLoc
(InvLNo Varchar(25) Primary Key,
InvLDesc Varchar(100))
GO

Create Table dbo.InvenSupp
(InvSNo Varchar(10) Primary Key,
InvSName Varchar(30),
InvSAddr1 Varchar(30),
InvSAddr2 Varchar(30),
InvSCity Varchar(25),
InvSState Varchar(2),
InvSPostal Varchar(10),
InvSCounty Varchar(25),
InvSCountry Varchar(30),
InvSPhone Varchar(14),
InvSFax Varchar(14),
InvSEMail Varchar(60),
InvSWeb Varchar(60),
InvSContact1 Varchar(30),
InvSPhone1 Varchar(14),
InvSExt1 Varchar(5),
InvSContact2 Varchar(30),
InvSPhone2 Varchar(14),
InvSExt2 Varchar(5),
InvSNotes Ntext)
GO

Create Table dbo.Lading
(LaNo Varchar(30) Primary Key,
LaDate Datetime,
LaCaNo Varchar(10),
LaCoNo Varchar(10),
LaCODAmt Money,
LaCODFee Money,
LaPrepaid Tinyint,
LaNotes Ntext,
LaCODPrepaid Bit,
LaCODEnabled Bit,
LaOrNo Varchar(10),
LaOrSID Varchar(25),
LaCoCID Varchar(25),
LaMasterBOL Bit,
LaCaTrailer Varchar(20),
LaCaSealNos Varchar(25),
LaUseCoRefAsRemitTo Varchar(1),
LaRemitToOrNo Varchar(10),
LaCopies Int,
LaOrFOB Bit,
LaCoFOB Bit,
LaCoLocNo Varchar(10),
LaCaSCAC Varchar(4),
LaCaNMFC Bit,
LaCaProNo Varchar(20),
LaOrHazmatStmt Ntext,
LaDecVal1 Varchar(10),
LaDecVal2 Varchar(10),
LaSpclInst Ntext,
LaCoAcceptCheck Bit,
LaPrintStyle Int Not Null Default 0,
LaTrackStatus Int Not Null Default 0,
LaTrackNotes Ntext,
LaFreightCharges Money,
LaHistory Bit Not Null Default 0,
LaShipped Bit Not Null Default 0,
LaExported Bit Not Null Default 0,
LaExportDate Datetime,
LaRating Money,
LaDiv Varchar(2),
LaDept Varchar(20))
GO

Create Table dbo.LookCarDesc
(LUCarDesc Varchar(40) Not Null Primary Key)
GO

Create Table dbo.LookCarLTLClass
(LUCarLTLClass Varchar(6) Not Null Primary Key)
GO

Create Table dbo.LookCarLTLNMFC
(LUCarLTLNMFC Varchar(10) Not Null Primary Key)
GO

Create Table dbo.LookCarType
(LUCarType Varchar(5) Not Null Primary Key)
GO

Create Table dbo.Origins
(OrNo Varchar(10) Primary Key,
OrName Varchar(30),
OrAddr1 Varchar(30),
OrAddr2 Varchar(30),
OrCity Varchar(25),
OrState Varchar(2),
OrPostal Varchar(10),
OrCountry Varchar(30),
OrPhone Varchar(14),
OrFax Varchar(14),
OrEMail Varchar(60),
OrWeb Varchar(60),
OrContact1 Varchar(30),
OrPhone1 Varchar(14),
OrExt1 Varchar(5),
OrContact2 Varchar(30),
OrPhone2 Varchar(14),
OrExt2 Varchar(5),
OrNotes Ntext,
OrHazmatStmt Ntext)
GO

Create Table dbo.Path
(Path_UserID Varchar(10) Not Null,
Path_ReportLink Varchar(40) NOT NULL,
Path_Path Varchar(100),
Path_FileName Varchar(60),
Path_RunDate DateTime,
Path_RptStartDate DateTime,
Path_RptEndDate DateTime
Primary Key (Path_UserID, Path_ReportLink))
GO

Create Table dbo.QueryControl
(QyCtl_FName Varchar(50) Primary Key,
QyCtl_FType VarChar(1),
QyCtl_TName Varchar(50),
QyCtl_HName0 Varchar(50),
QyCtl_HName1 Varchar(50),
QyCtl_QName Varchar(50),
QyCtl_Spcl Bit,
QyCtl_Show Bit)
GO

Create Table dbo.QueryMaster
(QyMast_ReportLink Varchar(50) Primary Key,
QyMast_UserID Varchar(10),
QyMast_Title Varchar(50),
QyMast_Cat Varchar(20),
QyMast_SubCat Varchar(20),
QyMast_FieldDateAffects Varchar(40),
QyMast_SpecialRoutine VarChar(50),
QyMast_Data Ntext,
QyMast_SelectionCriteria Ntext,
QyMast_LeftMargin Int,
QyMast_TopMargin Int,
QyMast_RightMargin Int,
QyMast_BottomMargin Int,
QyMast_Show Bit)
GO

Create Table dbo.Queue
(Queue_FileNo Int Primary Key,
Queue_Title Varchar(40),
Queue_RunDate Datetime,
Queue_StartDate Datetime,
Queue_EndDate Datetime,
Queue_UserID Varchar(10),
Queue_Records Int,
Queue_Form Varchar(20),
Queue_ReportLink Varchar(40),
Queue_Check Bit)
GO

Create Table dbo.SpclInst
(SINo Int Primary Key,
SIText Ntext)
GO

Create Table dbo.Users
(User_ID Varchar(10) Not Null Primary Key,
User_Name Varchar(30),
User_Junk01 Varchar(61),
User_Junk02 Ntext,
User_Junk03 Ntext,
User_LaNo Varchar(30),
User_RptStartDate Datetime,
User_RptEndDate Datetime)
GO

Create Table dbo.BOL
(BOLNo Int Identity(1,1) Primary Key,
BOLPage Int,
BOLLaNo Varchar(30),
BOLLaBarcode Image,
BOLLaDate Datetime,
BOLShName Varchar(30),
BOLShAddr1 Varchar(30),
BOLShAddr2 Varchar(30),
BOLShCity Varchar(25),
BOLShState Varchar(2),
BOLShPostal Varchar(10),
BOLShSID Varchar(25),
BOLShFOB Bit,
BOLShPhone Varchar(14),
BOLToName Varchar(30),
BOLToAddr1 Varchar(30),
BOLToAddr2 Varchar(30),
BOLToCity Varchar(25),
BOLToState Varchar(2),
BOLToPostal Varchar(10),
BOLToCID Varchar(25),
BOLToFOB Bit,
BOLToPhone Varchar(14),
BOLToLocNo Varchar(10),
BOLRemName Varchar(30),
BOLRemAddr1 Varchar(30),
BOLRemAddr2 Varchar(30),
BOLRemCity Varchar(25),
BOLRemState Varchar(2),
BOLRemPostal Varchar(10),
BOLRemPhone Varchar(14),
BOLCaName Varchar(30),
BOLCaTrailer Varchar(20),
BOLCaSealNos Varchar(25),
BOLCaSCAC Varchar(4),
BOLCaProNo Varchar(20),
BOLCaProNoBarcode Image,
BOLLaPrepaid Int,
BOLLaPrepaidPre Varchar(1),
BOLLaPrepaidCol Varchar(1),
BOLLaPrepaid3rd Varchar(1),
BOLLaMasterBOL Bit,
BOLLaSpclInst Ntext,
BOLCIOrderNo Varchar(20),
BOLCIPkgs Int,
BOLCIWeight Int,
BOLCIWeightLbl Varchar(15),
BOLCIPallet Int,
BOLCIPalletTxt Varchar(15),
BOLCIInfo Varchar(30),
BOLCITotPkgs Int,
BOLCITotWeight Int,
BOLCFHandQty Int,
BOLCFHandType Varchar(5),
BOLCFPkgQty Int,
BOLCFPkgType Varchar(5),
BOLCFWeight Int,
BOLCFWeightLbl Varchar(5),
BOLCFHazmat Bit,
BOLCFDesc Varchar(40),
BOLCFLTLNMFC Varchar(10),
BOLCFLTLClass Varchar(6),
BOLCFTotHandQty Int,
BOLCFTotPkgQty Int,
BOLCFTotWeight Int,
BOLLaDecVal1 Varchar(10),
BOLLaDecVal2 Varchar(10),
BOLLaCODAmt Money,
BOLLaCODPrepaid Bit,
BOLLaCODPrepaidPre Varchar(1),
BOLLaCODPrepaidCol Varchar(1),
BOLLaCoAcceptCheck Bit,
BOLLaCoAcceptCheckLbl Varchar(30),
BOLLaCaNMFC Bit,
BOLLaOrHazmatStmt Ntext,
BOLCaNo Varchar(10),
BOLCoNo Varchar(10),
BOLOrNo Varchar(10),
BOLRemOrNo Varchar(10),
BOLRemUseCoRef Bit,
BOLFreightCharges Money,
BOLLiabilityLbl Varchar(130),
BOLCopyright Varchar(200),
BOLNMFCMsg1 Varchar(150),
BOLNMFCMsg2 Varchar(150),
BOLNMFCMsg3 Varchar(150))
GO

