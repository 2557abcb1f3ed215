-- The supplied store of the first release of this program (schema without a version, its demo
-- waiter and card-reader template), with rows in every table.
CREATE TABLE Settings (
  tolkaId INTEGER DEFAULT 0,
  suser TEXT DEFAULT '',
  spass TEXT DEFAULT '',
  pSid TEXT DEFAULT '',
  GUID TEXT DEFAULT '',
  pcName TEXT DEFAULT '',
  finId INTEGER DEFAULT 1,
  fundId INTEGER,
  storeId INTEGER,
  veskTyp INTEGER DEFAULT 0,
  userId INTEGER,
  userNameFamily TEXT DEFAULT '',
  shopName TEXT DEFAULT '',
  tax REAL DEFAULT 0,
  currencyId INTEGER DEFAULT 0,
  printCheck INTEGER DEFAULT 0,
  webServerPort INTEGER DEFAULT 0,
  updNo INTEGER DEFAULT 0,
  mfu INTEGER DEFAULT 0,
  timeWork INTEGER DEFAULT 0,
  fishNo INTEGER DEFAULT 0,
  fishDate TEXT DEFAULT ''
);
INSERT INTO Settings VALUES(1001,'demo','','','guid-1','PC-1',3,2,4,0,7,'','کافه ی آزمون',9.0,0,0,8085,0,0,0,12,'1405/09/23');
CREATE TABLE Customers (
  ID INTEGER PRIMARY KEY,
  DTD_Name TEXT DEFAULT '',
  ldr TEXT DEFAULT '',
  dpt TEXT DEFAULT '',
  dtd TEXT DEFAULT '',
  DTD_FullCode TEXT DEFAULT '',
  mobile TEXT DEFAULT '',
  bale TEXT DEFAULT '',
  addr TEXT DEFAULT '',
  accGrp INTEGER DEFAULT 0,
  RemainAcc INTEGER DEFAULT 0
);
INSERT INTO Customers VALUES(1,'Customers-DTD_Name-ی-0','Customers-ldr-ی-0','Customers-dpt-ی-0','Customers-dtd-ی-0','Customers-DTD_FullCode-ی-0','Customers-mobile-ی-0','Customers-bale-ی-0','Customers-addr-ی-0',509,510);
INSERT INTO Customers VALUES(2,'Customers-DTD_Name-ی-1','','','Customers-dtd-ی-1','','','Customers-bale-ی-1','',0,511);
CREATE TABLE Stuff (
  ID INTEGER PRIMARY KEY,
  STF_DateStamp TEXT DEFAULT '',
  STF_TimeStamp TEXT DEFAULT '',
  STF_UserID INTEGER DEFAULT 0,
  STF_Code TEXT DEFAULT '',
  STF_Name TEXT DEFAULT '',
  STF_GRP INTEGER DEFAULT 0,
  STF_GRPSec1 INTEGER DEFAULT 0,
  STF_GRPSec2 INTEGER DEFAULT 0,
  STF_PartUnit INTEGER DEFAULT 0,
  STF_TotalUnit INTEGER DEFAULT 0,
  STF_BoxCount INTEGER DEFAULT 0,
  STF_MeasUnit INTEGER DEFAULT 0,
  STF_Barcode TEXT DEFAULT '',
  STF_Barcode2 TEXT DEFAULT '',
  STF_SettTime INTEGER DEFAULT 0,
  STF_CalcType INTEGER DEFAULT 0,
  STF_WithoutTax INTEGER DEFAULT 0,
  STF_SalePrice INTEGER DEFAULT 0,
  STF_SalePriceTyp INTEGER DEFAULT 0,
  STF_SalePrice2 INTEGER DEFAULT 0,
  STF_BuyPrice INTEGER DEFAULT 0,
  STF_BuyPriceTyp INTEGER DEFAULT 0,
  STF_OfTotal INTEGER DEFAULT 0,
  STF_Third INTEGER DEFAULT 0,
  STF_ProdType INTEGER DEFAULT 0,
  STF_Services INTEGER DEFAULT 0,
  STF_MinCash INTEGER DEFAULT 0,
  STF_MinCashNo INTEGER DEFAULT 0,
  STF_MaxCash INTEGER DEFAULT 0,
  STF_MaxCashNo INTEGER DEFAULT 0,
  STF_SaleLess INTEGER DEFAULT 0,
  STF_SaleLessNo INTEGER DEFAULT 0,
  STF_PercOfBuy REAL DEFAULT 0,
  STF_SaleMore INTEGER DEFAULT 0,
  STF_SaleMoreNo INTEGER DEFAULT 0,
  STF_SaleType INTEGER DEFAULT 0,
  STF_VisitorPer REAL DEFAULT 0,
  STF_FarsiDes TEXT DEFAULT '',
  STF_LatinDes TEXT DEFAULT '',
  STF_LatinName TEXT DEFAULT '',
  STF_PrintName TEXT DEFAULT '',
  STF_NotSalePrint INTEGER DEFAULT 0,
  STF_BarcodePerc REAL DEFAULT 0,
  STF_BR_Count INTEGER DEFAULT 0,
  STF_PerCost REAL DEFAULT 0,
  STF_Web_OldSalePrice INTEGER DEFAULT 0,
  STF_Web_Dis INTEGER DEFAULT 0,
  STF_Web_Rate INTEGER DEFAULT 0,
  STF_Web_view INTEGER DEFAULT 0,
  STF_Web_MetaKeyword TEXT DEFAULT '',
  STF_Web_MetaContent TEXT DEFAULT '',
  STF_LifoPrice INTEGER DEFAULT 0,
  STF_FifoPrice INTEGER DEFAULT 0,
  STF_AvePrice INTEGER DEFAULT 0,
  STF_FirstCount REAL DEFAULT 0,
  STF_BuyCount REAL DEFAULT 0,
  STF_SaleCount REAL DEFAULT 0,
  STF_StoreID1 INTEGER DEFAULT 0,
  STF_SumStore1 REAL DEFAULT 0,
  STF_StoreID2 INTEGER DEFAULT 0,
  STF_SumStore2 REAL DEFAULT 0,
  STF_ImgEx TEXT DEFAULT '',
  STF_HaveLen INTEGER DEFAULT 0,
  STF_Remain REAL DEFAULT 0,
  STF_MarkShift INTEGER DEFAULT 0
);
INSERT INTO Stuff VALUES(1,'Stuff-STF_DateStamp-ی-0','Stuff-STF_TimeStamp-ی-0',503,'Stuff-STF_Code-ی-0','Stuff-STF_Name-ی-0',506,507,508,509,510,511,512,'Stuff-STF_Barcode-ی-0','Stuff-STF_Barcode2-ی-0',515,516,517,518,519,520,521,522,523,524,525,526,527,528,529,530,531,532,34.5,534,535,536,38.499999999999999999,'Stuff-STF_FarsiDes-ی-0','Stuff-STF_LatinDes-ی-0','Stuff-STF_LatinName-ی-0','Stuff-STF_PrintName-ی-0',542,44.499999999999999998,544,46.5,546,547,548,549,'Stuff-STF_Web_MetaKeyword-ی-0','Stuff-STF_Web_MetaContent-ی-0',552,553,554,56.5,57.5,58.499999999999999999,558,60.500000000000000001,560,62.5,'Stuff-STF_ImgEx-ی-0',563,65.500000000000000001,565);
INSERT INTO Stuff VALUES(2,'Stuff-STF_DateStamp-ی-1','',0,'Stuff-STF_Code-ی-1','',0,508,0,0,511,0,0,'Stuff-STF_Barcode-ی-1','',0,517,0,0,520,0,0,523,0,0,526,0,0,529,0,0,532,0,0.0,535,0,0,38.499999999999999999,'','','Stuff-STF_LatinName-ی-1','',0,44.499999999999999998,0,0.0,547,0,0,550,'','',553,0,0,56.5,0.0,0.0,559,0.0,0,62.5,'',0,65.500000000000000001,0);
CREATE TABLE StuffDetails (
  ID INTEGER PRIMARY KEY,
  STFD_DateCreated TEXT DEFAULT '',
  STFD_TimeCreated TEXT DEFAULT '',
  STFD_DateModified TEXT DEFAULT '',
  STFD_TimeModified TEXT DEFAULT '',
  STFD_UserCreated INTEGER DEFAULT 0,
  STFD_UserModified INTEGER DEFAULT 0,
  STFD_Code TEXT DEFAULT '',
  STFD_Name TEXT DEFAULT '',
  STFD_Typ INTEGER DEFAULT 0,
  STFD_MainGRP INTEGER DEFAULT 0,
  STFD_Sec1GRP INTEGER DEFAULT 0,
  STFD_RatioTyp INTEGER DEFAULT 0,
  STFD_Ratio INTEGER DEFAULT 0,
  STFD_Use INTEGER DEFAULT 0,
  STFD_CatID INTEGER DEFAULT 0
);
INSERT INTO StuffDetails VALUES(1,'StuffDetails-STFD_DateCreated-ی-0','StuffDetails-STFD_TimeCreated-ی-0','StuffDetails-STFD_DateModified-ی-0','StuffDetails-STFD_TimeModified-ی-0',505,506,'StuffDetails-STFD_Code-ی-0','StuffDetails-STFD_Name-ی-0',509,510,511,512,513,514,515);
INSERT INTO StuffDetails VALUES(2,'StuffDetails-STFD_DateCreated-ی-1','','','StuffDetails-STFD_TimeModified-ی-1',0,0,'StuffDetails-STFD_Code-ی-1','',0,511,0,0,514,0,0);
CREATE TABLE PosBank (
  ID INTEGER PRIMARY KEY,
  PBnk_DateCreated TEXT DEFAULT '',
  PBnk_DateModified TEXT DEFAULT '',
  PBnk_TimeCreated TEXT DEFAULT '',
  PBnk_TimeModified TEXT DEFAULT '',
  PBnk_UserCreated TEXT DEFAULT '',
  PBnk_UserModified TEXT DEFAULT '',
  PBnk_TerminalNo TEXT DEFAULT '',
  PBnk_DispName TEXT DEFAULT '',
  PBnk_Now INTEGER DEFAULT 0,
  PBnk_NoActive INTEGER DEFAULT 0,
  PBnk_BankAccID INTEGER DEFAULT 0,
  PBnk_FundID INTEGER DEFAULT 0,
  bankId INTEGER DEFAULT 0,
  PBnk_DailyPrice INTEGER DEFAULT 0
);
INSERT INTO PosBank VALUES(1,'PosBank-PBnk_DateCreated-ی-0','PosBank-PBnk_DateModified-ی-0','PosBank-PBnk_TimeCreated-ی-0','PosBank-PBnk_TimeModified-ی-0','PosBank-PBnk_UserCreated-ی-0','PosBank-PBnk_UserModified-ی-0','PosBank-PBnk_TerminalNo-ی-0','PosBank-PBnk_DispName-ی-0',509,510,511,512,513,514);
INSERT INTO PosBank VALUES(2,'PosBank-PBnk_DateCreated-ی-1','','','PosBank-PBnk_TimeModified-ی-1','','','PosBank-PBnk_TerminalNo-ی-1','',0,511,0,0,514,0);
CREATE TABLE PosBankNetAddr (
  ID INTEGER PRIMARY KEY,
  posId INTEGER DEFAULT 0,
  posIp TEXT DEFAULT '',
  posPort INTEGER DEFAULT 0
);
INSERT INTO PosBankNetAddr VALUES(1,501,'PosBankNetAddr-posIp-ی-0',503);
INSERT INTO PosBankNetAddr VALUES(2,502,'',0);
CREATE TABLE posbank_params (
  ID INTEGER PRIMARY KEY,
  bankId INTEGER DEFAULT 0,
  pParams TEXT DEFAULT '',
  pBody TEXT DEFAULT '',
  pMethod INTEGER DEFAULT 0,
  resJsonVal TEXT DEFAULT ''
);
INSERT INTO posbank_params VALUES(1,1,'amount=%price%&type=sale','{"amount":"%price%","type":"sale"}',1,'result');
INSERT INTO posbank_params VALUES(2,501,'posbank_params-pParams-ی-0','posbank_params-pBody-ی-0',504,'posbank_params-resJsonVal-ی-0');
INSERT INTO posbank_params VALUES(3,502,'','',505,'');
CREATE TABLE UsersTbl (
  ID INTEGER PRIMARY KEY,
  Usr_DateCreated TEXT DEFAULT '',
  Usr_TimeCreated TEXT DEFAULT '',
  Usr_UserCreated INTEGER DEFAULT 0,
  Usr_DateModified TEXT DEFAULT '',
  Usr_TimeModified TEXT DEFAULT '',
  Usr_UserModified INTEGER DEFAULT 0,
  Usr_Name TEXT DEFAULT '',
  Usr_UN TEXT DEFAULT '',
  Usr_PW TEXT DEFAULT ''
);
INSERT INTO UsersTbl VALUES(1,'UsersTbl-Usr_DateCreated-ی-0','UsersTbl-Usr_TimeCreated-ی-0',503,'UsersTbl-Usr_DateModified-ی-0','UsersTbl-Usr_TimeModified-ی-0',506,'UsersTbl-Usr_Name-ی-0','UsersTbl-Usr_UN-ی-0','UsersTbl-Usr_PW-ی-0');
INSERT INTO UsersTbl VALUES(2,'UsersTbl-Usr_DateCreated-ی-1','',0,'UsersTbl-Usr_DateModified-ی-1','',0,'UsersTbl-Usr_Name-ی-1','','');
CREATE TABLE Factor (
  ID INTEGER PRIMARY KEY,
  FC_DateCreated TEXT DEFAULT '',
  FC_TimeCreated TEXT DEFAULT '',
  FC_UserCreated INTEGER DEFAULT 0,
  GUID TEXT DEFAULT '',
  FC_FactorType INTEGER DEFAULT 0,
  FC_FactorNo INTEGER DEFAULT 0,
  FC_FishNo INTEGER DEFAULT 0,
  FC_EndFishNo INTEGER DEFAULT 0,
  FC_DocNo INTEGER DEFAULT 0,
  FC_DocDate TEXT DEFAULT '',
  FC_DateStr TEXT DEFAULT '',
  FC_AccGrp INTEGER DEFAULT 0,
  FC_LDR TEXT DEFAULT '',
  FC_DPT TEXT DEFAULT '',
  FC_DTD TEXT DEFAULT '',
  FC_NDTD TEXT DEFAULT '',
  FC_AccCode TEXT DEFAULT '',
  factorCust TEXT DEFAULT '',
  FC_NameFamily TEXT DEFAULT '',
  FC_Mobile TEXT DEFAULT '',
  FC_Addr TEXT DEFAULT '',
  FC_HavaleSum INTEGER DEFAULT 0,
  FC_PosSum INTEGER DEFAULT 0,
  FC_NaghdSum INTEGER DEFAULT 0,
  FC_ChequeSum INTEGER DEFAULT 0,
  FC_Mande INTEGER DEFAULT 0,
  FC_Mojodi INTEGER DEFAULT 0,
  FC_WalletSum INTEGER DEFAULT 0,
  FC_FundID INTEGER DEFAULT 0,
  posId INTEGER DEFAULT 0,
  posBackNo TEXT DEFAULT '',
  FC_IsLiq INTEGER DEFAULT 0,
  FC_LiqTime TEXT DEFAULT '',
  FC_LiqTyp INTEGER DEFAULT 0,
  FC_LiqDate TEXT DEFAULT '',
  FC_SaveHalfDoc INTEGER DEFAULT 0,
  FC_SendSms INTEGER DEFAULT 0,
  FC_Exchange INTEGER DEFAULT 0,
  FC_SumPrice INTEGER DEFAULT 0,
  FC_SumPriceDis INTEGER DEFAULT 0,
  FC_SumPriceDisRow INTEGER DEFAULT 0,
  FC_SumPriceDisFactor INTEGER DEFAULT 0,
  FC_SumPriceTax INTEGER DEFAULT 0,
  FC_RemainFactor INTEGER DEFAULT 0,
  FC_Inc1 TEXT DEFAULT '',
  FC_Inc1Price INTEGER DEFAULT 0,
  FC_Inc1Sum INTEGER DEFAULT 0,
  FC_Inc2 TEXT DEFAULT '',
  FC_Inc2Price INTEGER DEFAULT 0,
  FC_Inc2Sum INTEGER DEFAULT 0,
  FC_Dec1 TEXT DEFAULT '',
  FC_Dec1Price INTEGER DEFAULT 0,
  FC_Dec1Sum INTEGER DEFAULT 0,
  FC_Dec2 TEXT DEFAULT '',
  FC_Dec2Price INTEGER DEFAULT 0,
  FC_Dec2Sum INTEGER DEFAULT 0,
  FC_GarsonID INTEGER DEFAULT 0,
  FC_Driver TEXT DEFAULT '',
  FC_Car TEXT DEFAULT '',
  FC_Pelak TEXT DEFAULT '',
  FC_TransDes TEXT DEFAULT '',
  FC_DeliveryDate TEXT DEFAULT '',
  FC_Des TEXT DEFAULT '',
  FC_StuffList TEXT DEFAULT '',
  FC_ServiceList TEXT DEFAULT '',
  FC_VisitorList TEXT DEFAULT '',
  updStatus INTEGER DEFAULT 0,
  FC_DateModified TEXT DEFAULT '',
  FC_TimeModified TEXT DEFAULT '',
  FC_UserModified INTEGER DEFAULT 0,
  FC_TableNo TEXT DEFAULT '',
  FC_CustCount INTEGER DEFAULT 0,
  FC_SendType INTEGER DEFAULT 0,
  updTry INTEGER DEFAULT 0,
  updTryDes TEXT DEFAULT '',
  updDate TEXT DEFAULT '',
  srvFactorId INTEGER DEFAULT 0,
  srvFactorNo INTEGER DEFAULT 0,
  factorSaveTyp INTEGER DEFAULT 0,
  factorEditTyp INTEGER DEFAULT 0
);
INSERT INTO Factor VALUES(1,'Factor-FC_DateCreated-ی-0','Factor-FC_TimeCreated-ی-0',503,'Factor-GUID-ی-0',505,506,507,508,509,'Factor-FC_DocDate-ی-0','Factor-FC_DateStr-ی-0',512,'Factor-FC_LDR-ی-0','Factor-FC_DPT-ی-0','Factor-FC_DTD-ی-0','Factor-FC_NDTD-ی-0','Factor-FC_AccCode-ی-0','Factor-factorCust-ی-0','Factor-FC_NameFamily-ی-0','Factor-FC_Mobile-ی-0','Factor-FC_Addr-ی-0',522,523,524,525,526,527,528,529,530,'Factor-posBackNo-ی-0',532,'Factor-FC_LiqTime-ی-0',534,'Factor-FC_LiqDate-ی-0',536,537,538,539,540,541,542,543,544,'Factor-FC_Inc1-ی-0',546,547,'Factor-FC_Inc2-ی-0',549,550,'Factor-FC_Dec1-ی-0',552,553,'Factor-FC_Dec2-ی-0',555,556,557,'Factor-FC_Driver-ی-0','Factor-FC_Car-ی-0','Factor-FC_Pelak-ی-0','Factor-FC_TransDes-ی-0','Factor-FC_DeliveryDate-ی-0','Factor-FC_Des-ی-0','Factor-FC_StuffList-ی-0','Factor-FC_ServiceList-ی-0','Factor-FC_VisitorList-ی-0',567,'Factor-FC_DateModified-ی-0','Factor-FC_TimeModified-ی-0',570,'Factor-FC_TableNo-ی-0',572,573,574,'Factor-updTryDes-ی-0','Factor-updDate-ی-0',577,578,579,580);
INSERT INTO Factor VALUES(2,'Factor-FC_DateCreated-ی-1','',0,'Factor-GUID-ی-1',0,0,508,0,0,'Factor-FC_DocDate-ی-1','',0,'Factor-FC_LDR-ی-1','','','Factor-FC_NDTD-ی-1','','','Factor-FC_NameFamily-ی-1','','',523,0,0,526,0,0,529,0,0,'Factor-posBackNo-ی-1',0,'',535,'',0,538,0,0,541,0,0,544,0,'',547,0,'',550,0,'',553,0,'',556,0,0,'Factor-FC_Driver-ی-1','','','Factor-FC_TransDes-ی-1','','','Factor-FC_StuffList-ی-1','','',568,'','',571,'',0,574,0,'','Factor-updDate-ی-1',0,0,580,0);
CREATE TABLE StuffList (
  ID INTEGER PRIMARY KEY,
  StuffID INTEGER DEFAULT 0,
  CountNo REAL DEFAULT 0,
  StuffUnit TEXT DEFAULT '',
  TotalUnit TEXT DEFAULT '',
  UnitPrice INTEGER DEFAULT 0,
  RialDiscount INTEGER DEFAULT 0,
  PercDiscount REAL DEFAULT 0,
  PercDiscountPrice INTEGER DEFAULT 0,
  SumPrice INTEGER DEFAULT 0,
  PercStoreMan REAL DEFAULT 0,
  SumPriceAfterStore INTEGER DEFAULT 0,
  TaxPrice INTEGER DEFAULT 0,
  TaxVal REAL DEFAULT 0,
  SumPriceAfterTax INTEGER DEFAULT 0,
  Des TEXT DEFAULT '',
  IsService INTEGER DEFAULT 0,
  DiscountPrice INTEGER DEFAULT 0,
  FactorID INTEGER DEFAULT 0,
  Factor_No INTEGER DEFAULT 0,
  FactorType INTEGER DEFAULT 0,
  KolNo REAL DEFAULT 0,
  FinalCount REAL DEFAULT 0,
  StorePrice INTEGER DEFAULT 0,
  StoreID INTEGER DEFAULT 0,
  SubStoreID INTEGER DEFAULT 0,
  SumPriceBeforeDis INTEGER DEFAULT 0,
  DateStr TEXT DEFAULT '',
  TimeStr TEXT DEFAULT '',
  UserID INTEGER DEFAULT 0,
  countInBox INTEGER DEFAULT 0,
  HeightNo REAL DEFAULT 0,
  WidthNo REAL DEFAULT 0,
  Area REAL DEFAULT 0,
  AreaUnit TEXT DEFAULT '',
  VisitorTaxVal REAL DEFAULT 0,
  ComboTipIndex INTEGER DEFAULT 0
);
INSERT INTO StuffList VALUES(1,501,3.5,'StuffList-StuffUnit-ی-0','StuffList-TotalUnit-ی-0',505,506,8.5,508,509,11.499999999999999999,511,512,14.5,514,'StuffList-Des-ی-0',516,517,518,519,520,22.5,23.499999999999999999,523,524,525,526,'StuffList-DateStr-ی-0','StuffList-TimeStr-ی-0',529,530,32.5,33.499999999999999999,34.5,'StuffList-AreaUnit-ی-0',36.5,536);
INSERT INTO StuffList VALUES(2,502,0.0,'','StuffList-TotalUnit-ی-1',0,0,8.5,0,0,11.499999999999999999,0,0,14.5,0,'',517,0,0,520,0,0.0,23.499999999999999999,0,0,526,0,'','StuffList-TimeStr-ی-1',0,0,32.5,0.0,0.0,'StuffList-AreaUnit-ی-1',0.0,0);
CREATE TABLE Factor_Draft (
  ID INTEGER PRIMARY KEY,
  FC_DateCreated TEXT DEFAULT '',
  FC_TimeCreated TEXT DEFAULT '',
  FC_UserCreated INTEGER DEFAULT 0,
  GUID TEXT DEFAULT '',
  FC_FactorType INTEGER DEFAULT 0,
  FC_FactorNo INTEGER DEFAULT 0,
  FC_FishNo INTEGER DEFAULT 0,
  FC_EndFishNo INTEGER DEFAULT 0,
  FC_DocNo INTEGER DEFAULT 0,
  FC_DocDate TEXT DEFAULT '',
  FC_DateStr TEXT DEFAULT '',
  FC_AccGrp INTEGER DEFAULT 0,
  FC_LDR TEXT DEFAULT '',
  FC_DPT TEXT DEFAULT '',
  FC_DTD TEXT DEFAULT '',
  FC_NDTD TEXT DEFAULT '',
  FC_AccCode TEXT DEFAULT '',
  factorCust TEXT DEFAULT '',
  FC_NameFamily TEXT DEFAULT '',
  FC_Mobile TEXT DEFAULT '',
  FC_Addr TEXT DEFAULT '',
  FC_HavaleSum INTEGER DEFAULT 0,
  FC_PosSum INTEGER DEFAULT 0,
  FC_NaghdSum INTEGER DEFAULT 0,
  FC_ChequeSum INTEGER DEFAULT 0,
  FC_Mande INTEGER DEFAULT 0,
  FC_Mojodi INTEGER DEFAULT 0,
  FC_WalletSum INTEGER DEFAULT 0,
  FC_FundID INTEGER DEFAULT 0,
  posId INTEGER DEFAULT 0,
  posBackNo TEXT DEFAULT '',
  FC_IsLiq INTEGER DEFAULT 0,
  FC_LiqTime TEXT DEFAULT '',
  FC_LiqTyp INTEGER DEFAULT 0,
  FC_LiqDate TEXT DEFAULT '',
  FC_SaveHalfDoc INTEGER DEFAULT 0,
  FC_SendSms INTEGER DEFAULT 0,
  FC_Exchange INTEGER DEFAULT 0,
  FC_SumPrice INTEGER DEFAULT 0,
  FC_SumPriceDis INTEGER DEFAULT 0,
  FC_SumPriceDisRow INTEGER DEFAULT 0,
  FC_SumPriceDisFactor INTEGER DEFAULT 0,
  FC_SumPriceTax INTEGER DEFAULT 0,
  FC_RemainFactor INTEGER DEFAULT 0,
  FC_Inc1 TEXT DEFAULT '',
  FC_Inc1Price INTEGER DEFAULT 0,
  FC_Inc1Sum INTEGER DEFAULT 0,
  FC_Inc2 TEXT DEFAULT '',
  FC_Inc2Price INTEGER DEFAULT 0,
  FC_Inc2Sum INTEGER DEFAULT 0,
  FC_Dec1 TEXT DEFAULT '',
  FC_Dec1Price INTEGER DEFAULT 0,
  FC_Dec1Sum INTEGER DEFAULT 0,
  FC_Dec2 TEXT DEFAULT '',
  FC_Dec2Price INTEGER DEFAULT 0,
  FC_Dec2Sum INTEGER DEFAULT 0,
  FC_GarsonID INTEGER DEFAULT 0,
  FC_Driver TEXT DEFAULT '',
  FC_Car TEXT DEFAULT '',
  FC_Pelak TEXT DEFAULT '',
  FC_TransDes TEXT DEFAULT '',
  FC_DeliveryDate TEXT DEFAULT '',
  FC_Des TEXT DEFAULT '',
  FC_StuffList TEXT DEFAULT '',
  FC_ServiceList TEXT DEFAULT '',
  FC_VisitorList TEXT DEFAULT '',
  updStatus INTEGER DEFAULT 0
);
INSERT INTO Factor_Draft VALUES(1,'Factor_Draft-FC_DateCreated-ی-0','Factor_Draft-FC_TimeCreated-ی-0',503,'Factor_Draft-GUID-ی-0',505,506,507,508,509,'Factor_Draft-FC_DocDate-ی-0','Factor_Draft-FC_DateStr-ی-0',512,'Factor_Draft-FC_LDR-ی-0','Factor_Draft-FC_DPT-ی-0','Factor_Draft-FC_DTD-ی-0','Factor_Draft-FC_NDTD-ی-0','Factor_Draft-FC_AccCode-ی-0','Factor_Draft-factorCust-ی-0','Factor_Draft-FC_NameFamily-ی-0','Factor_Draft-FC_Mobile-ی-0','Factor_Draft-FC_Addr-ی-0',522,523,524,525,526,527,528,529,530,'Factor_Draft-posBackNo-ی-0',532,'Factor_Draft-FC_LiqTime-ی-0',534,'Factor_Draft-FC_LiqDate-ی-0',536,537,538,539,540,541,542,543,544,'Factor_Draft-FC_Inc1-ی-0',546,547,'Factor_Draft-FC_Inc2-ی-0',549,550,'Factor_Draft-FC_Dec1-ی-0',552,553,'Factor_Draft-FC_Dec2-ی-0',555,556,557,'Factor_Draft-FC_Driver-ی-0','Factor_Draft-FC_Car-ی-0','Factor_Draft-FC_Pelak-ی-0','Factor_Draft-FC_TransDes-ی-0','Factor_Draft-FC_DeliveryDate-ی-0','Factor_Draft-FC_Des-ی-0','Factor_Draft-FC_StuffList-ی-0','Factor_Draft-FC_ServiceList-ی-0','Factor_Draft-FC_VisitorList-ی-0',567);
INSERT INTO Factor_Draft VALUES(2,'Factor_Draft-FC_DateCreated-ی-1','',0,'Factor_Draft-GUID-ی-1',0,0,508,0,0,'Factor_Draft-FC_DocDate-ی-1','',0,'Factor_Draft-FC_LDR-ی-1','','','Factor_Draft-FC_NDTD-ی-1','','','Factor_Draft-FC_NameFamily-ی-1','','',523,0,0,526,0,0,529,0,0,'Factor_Draft-posBackNo-ی-1',0,'',535,'',0,538,0,0,541,0,0,544,0,'',547,0,'',550,0,'',553,0,'',556,0,0,'Factor_Draft-FC_Driver-ی-1','','','Factor_Draft-FC_TransDes-ی-1','','','Factor_Draft-FC_StuffList-ی-1','','',568);
CREATE TABLE StuffList_Draft (
  ID INTEGER PRIMARY KEY,
  StuffID INTEGER DEFAULT 0,
  CountNo REAL DEFAULT 0,
  StuffUnit TEXT DEFAULT '',
  TotalUnit TEXT DEFAULT '',
  UnitPrice INTEGER DEFAULT 0,
  RialDiscount INTEGER DEFAULT 0,
  PercDiscount REAL DEFAULT 0,
  PercDiscountPrice INTEGER DEFAULT 0,
  SumPrice INTEGER DEFAULT 0,
  PercStoreMan REAL DEFAULT 0,
  SumPriceAfterStore INTEGER DEFAULT 0,
  TaxPrice INTEGER DEFAULT 0,
  TaxVal REAL DEFAULT 0,
  SumPriceAfterTax INTEGER DEFAULT 0,
  Des TEXT DEFAULT '',
  IsService INTEGER DEFAULT 0,
  DiscountPrice INTEGER DEFAULT 0,
  FactorID INTEGER DEFAULT 0,
  Factor_No INTEGER DEFAULT 0,
  FactorType INTEGER DEFAULT 0,
  KolNo REAL DEFAULT 0,
  FinalCount REAL DEFAULT 0,
  StorePrice INTEGER DEFAULT 0,
  StoreID INTEGER DEFAULT 0,
  SubStoreID INTEGER DEFAULT 0,
  SumPriceBeforeDis INTEGER DEFAULT 0,
  DateStr TEXT DEFAULT '',
  TimeStr TEXT DEFAULT '',
  UserID INTEGER DEFAULT 0,
  countInBox INTEGER DEFAULT 0
);
INSERT INTO StuffList_Draft VALUES(1,501,3.5,'StuffList_Draft-StuffUnit-ی-0','StuffList_Draft-TotalUnit-ی-0',505,506,8.5,508,509,11.499999999999999999,511,512,14.5,514,'StuffList_Draft-Des-ی-0',516,517,518,519,520,22.5,23.499999999999999999,523,524,525,526,'StuffList_Draft-DateStr-ی-0','StuffList_Draft-TimeStr-ی-0',529,530);
INSERT INTO StuffList_Draft VALUES(2,502,0.0,'','StuffList_Draft-TotalUnit-ی-1',0,0,8.5,0,0,11.499999999999999999,0,0,14.5,0,'',517,0,0,520,0,0.0,23.499999999999999999,0,0,526,0,'','StuffList_Draft-TimeStr-ی-1',0,0);
CREATE TABLE StuffListTemp (
  ID INTEGER PRIMARY KEY,
  DateCreated TEXT DEFAULT '',
  TimeCreated TEXT DEFAULT '',
  UserCreated INTEGER DEFAULT 0,
  StuffID INTEGER DEFAULT 0,
  StuffCode TEXT DEFAULT '',
  StuffName TEXT DEFAULT '',
  StuffCount REAL DEFAULT 0,
  StuffBox INTEGER DEFAULT 0,
  countInBox INTEGER DEFAULT 0,
  StuffPrice INTEGER DEFAULT 0,
  StuffPrice2 INTEGER DEFAULT 0,
  StuffPriceSum INTEGER DEFAULT 0,
  StuffPrice2Sum INTEGER DEFAULT 0,
  STF_SalePrice INTEGER DEFAULT 0,
  STF_BuyPrice INTEGER DEFAULT 0,
  STF_PerCost REAL DEFAULT 0,
  TaxPrice INTEGER DEFAULT 0,
  DisPrice INTEGER DEFAULT 0,
  RemainStuffCount REAL DEFAULT 0,
  StuffDes TEXT DEFAULT '',
  StuffUnit TEXT DEFAULT '',
  TotalUnit TEXT DEFAULT '',
  tempId TEXT DEFAULT ''
);
INSERT INTO StuffListTemp VALUES(1,'StuffListTemp-DateCreated-ی-0','StuffListTemp-TimeCreated-ی-0',503,504,'StuffListTemp-StuffCode-ی-0','StuffListTemp-StuffName-ی-0',8.5,508,509,510,511,512,513,514,515,17.5,517,518,20.499999999999999999,'StuffListTemp-StuffDes-ی-0','StuffListTemp-StuffUnit-ی-0','StuffListTemp-TotalUnit-ی-0','StuffListTemp-tempId-ی-0');
INSERT INTO StuffListTemp VALUES(2,'StuffListTemp-DateCreated-ی-1','',0,505,'','',8.5,0,0,511,0,0,514,0,0,17.5,0,0,20.499999999999999999,'','','StuffListTemp-TotalUnit-ی-1','');
CREATE TABLE RecentAddrUsers (
  ID INTEGER PRIMARY KEY,
  RAU_ID INTEGER DEFAULT 0,
  RAU_Addr TEXT DEFAULT ''
);
INSERT INTO RecentAddrUsers VALUES(1,501,'RecentAddrUsers-RAU_Addr-ی-0');
INSERT INTO RecentAddrUsers VALUES(2,502,'');
CREATE TABLE Printers (
  ID INTEGER PRIMARY KEY,
  PrinterName TEXT DEFAULT '',
  PrintCount INTEGER DEFAULT 0,
  PrintFile TEXT DEFAULT '',
  PrintName TEXT DEFAULT '',
  StuffGrpID INTEGER DEFAULT 0
);
INSERT INTO Printers VALUES(1,'Printers-PrinterName-ی-0',502,'Printers-PrintFile-ی-0','Printers-PrintName-ی-0',505);
INSERT INTO Printers VALUES(2,'Printers-PrinterName-ی-1',0,'','Printers-PrintName-ی-1',0);
CREATE TABLE Garsons (
  id INTEGER PRIMARY KEY,
  un TEXT DEFAULT '',
  pw TEXT DEFAULT '',
  dispName TEXT DEFAULT '',
  unactive INTEGER DEFAULT 0,
  editFactor INTEGER DEFAULT 0,
  posId INTEGER DEFAULT 0,
  custLDR TEXT DEFAULT '',
  custDPT TEXT DEFAULT '',
  custDTD TEXT DEFAULT '',
  custAccName TEXT DEFAULT '',
  custAccGrp INTEGER DEFAULT 0
);
INSERT INTO Garsons VALUES(1,'garson','pYKLgf36aQY1/w==','گارسون نمونه',0,1,0,'103','01','0001','مشتری نقدی',1);
INSERT INTO Garsons VALUES(2,'Garsons-un-ی-0','Garsons-pw-ی-0','Garsons-dispName-ی-0',504,505,506,'Garsons-custLDR-ی-0','Garsons-custDPT-ی-0','Garsons-custDTD-ی-0','Garsons-custAccName-ی-0',511);
INSERT INTO Garsons VALUES(3,'Garsons-un-ی-1','','',505,0,0,'Garsons-custLDR-ی-1','','','Garsons-custAccName-ی-1',0);
CREATE TABLE StuffCatImages (
  ID INTEGER PRIMARY KEY,
  CatName TEXT DEFAULT '',
  LikeName TEXT DEFAULT ''
);
INSERT INTO StuffCatImages VALUES(0,'سایر','متفرقه');
INSERT INTO StuffCatImages VALUES(1,'غذا','خوراک');
INSERT INTO StuffCatImages VALUES(2,'قهوه','کافی');
INSERT INTO StuffCatImages VALUES(3,'اسپرسو','اکسپرسو');
INSERT INTO StuffCatImages VALUES(4,'کاپوچینو','کاپاچینو');
INSERT INTO StuffCatImages VALUES(5,'لاته','کافه لاته');
INSERT INTO StuffCatImages VALUES(6,'موکا','موکاچینو');
INSERT INTO StuffCatImages VALUES(7,'آمریکانو','قهوه آمریکایی');
INSERT INTO StuffCatImages VALUES(8,'قهوه ترک','قهوه ترکی');
INSERT INTO StuffCatImages VALUES(9,'قهوه فرانسه','فرنچ پرس');
INSERT INTO StuffCatImages VALUES(10,'نسکافه','قهوه فوری');
INSERT INTO StuffCatImages VALUES(11,'آیس کافی','قهوه سرد');
INSERT INTO StuffCatImages VALUES(12,'چای','چایی');
INSERT INTO StuffCatImages VALUES(13,'چای سبز','گرین تی');
INSERT INTO StuffCatImages VALUES(14,'چای ماسالا','ماسالا');
INSERT INTO StuffCatImages VALUES(15,'دمنوش','دم نوش');
INSERT INTO StuffCatImages VALUES(16,'هات چاکلت','شکلات داغ');
INSERT INTO StuffCatImages VALUES(17,'نوشیدنی گرم','نوشیدنی داغ');
INSERT INTO StuffCatImages VALUES(18,'نوشیدنی سرد','نوشیدنی خنک');
INSERT INTO StuffCatImages VALUES(19,'آبمیوه','آب میوه');
INSERT INTO StuffCatImages VALUES(20,'آب پرتقال','پرتقال');
INSERT INTO StuffCatImages VALUES(21,'لیموناد','آب لیمو');
INSERT INTO StuffCatImages VALUES(22,'اسموتی','اسموتی میوه');
INSERT INTO StuffCatImages VALUES(23,'شیک','میلک شیک');
INSERT INTO StuffCatImages VALUES(24,'موهیتو','موخیتو');
INSERT INTO StuffCatImages VALUES(25,'نوشابه','سودا');
INSERT INTO StuffCatImages VALUES(26,'دوغ','دوغ محلی');
INSERT INTO StuffCatImages VALUES(27,'آب معدنی','آب');
INSERT INTO StuffCatImages VALUES(28,'شربت','شربت سنتی');
INSERT INTO StuffCatImages VALUES(29,'بستنی','آیس کریم');
INSERT INTO StuffCatImages VALUES(30,'فالوده','فالوده شیرازی');
INSERT INTO StuffCatImages VALUES(31,'کیک','کیک خانگی');
INSERT INTO StuffCatImages VALUES(32,'چیزکیک','چیز کیک');
INSERT INTO StuffCatImages VALUES(33,'کیک شکلاتی','براونی');
INSERT INTO StuffCatImages VALUES(34,'شیرینی','شیرینی تر');
INSERT INTO StuffCatImages VALUES(35,'شیرینی خشک','کلوچه');
INSERT INTO StuffCatImages VALUES(36,'کوکی','بیسکویت');
INSERT INTO StuffCatImages VALUES(37,'دسر','دسر سرد');
INSERT INTO StuffCatImages VALUES(38,'وافل','وافل شکلاتی');
INSERT INTO StuffCatImages VALUES(39,'پنکیک','پن کیک');
INSERT INTO StuffCatImages VALUES(40,'کرپ','کرپ شیرین');
INSERT INTO StuffCatImages VALUES(41,'کروسان','کروسانت');
INSERT INTO StuffCatImages VALUES(42,'دونات','دوناتس');
INSERT INTO StuffCatImages VALUES(43,'ماکارون','ماکارون فرانسوی');
INSERT INTO StuffCatImages VALUES(44,'تیرامیسو','دسر ایتالیایی');
INSERT INTO StuffCatImages VALUES(45,'صبحانه','صبحانه کامل');
INSERT INTO StuffCatImages VALUES(46,'املت','خاگینه');
INSERT INTO StuffCatImages VALUES(47,'نیمرو','تخم مرغ');
INSERT INTO StuffCatImages VALUES(48,'عسل و خامه','سرشیر');
INSERT INTO StuffCatImages VALUES(49,'نان','نان تازه');
INSERT INTO StuffCatImages VALUES(50,'پیتزا','پیزا');
INSERT INTO StuffCatImages VALUES(51,'پیتزا پپرونی','پپرونی');
INSERT INTO StuffCatImages VALUES(52,'پیتزا مخلوط','پیتزا مخصوص');
INSERT INTO StuffCatImages VALUES(53,'پاستا','ماکارونی');
INSERT INTO StuffCatImages VALUES(54,'لازانیا','پاستا لایه ای');
INSERT INTO StuffCatImages VALUES(55,'ساندویچ','ساندویج');
INSERT INTO StuffCatImages VALUES(56,'هات داگ','سوسیس');
INSERT INTO StuffCatImages VALUES(57,'برگر','همبرگر');
INSERT INTO StuffCatImages VALUES(58,'چیزبرگر','چیز برگر');
INSERT INTO StuffCatImages VALUES(59,'مرغ سوخاری','سوخاری');
INSERT INTO StuffCatImages VALUES(60,'ناگت','ناگت مرغ');
INSERT INTO StuffCatImages VALUES(61,'سیب زمینی سرخ کرده','فرنچ فرایز');
INSERT INTO StuffCatImages VALUES(62,'سالاد','سالاد فصل');
INSERT INTO StuffCatImages VALUES(63,'سالاد سزار','سزار');
INSERT INTO StuffCatImages VALUES(64,'سوپ','آش');
INSERT INTO StuffCatImages VALUES(65,'کباب','کباب کوبیده');
INSERT INTO StuffCatImages VALUES(66,'جوجه کباب','جوجه');
INSERT INTO StuffCatImages VALUES(67,'چلو کباب','چلوکباب');
INSERT INTO StuffCatImages VALUES(68,'برنج','چلو');
INSERT INTO StuffCatImages VALUES(69,'خورش','خورشت');
INSERT INTO StuffCatImages VALUES(70,'قرمه سبزی','قورمه سبزی');
INSERT INTO StuffCatImages VALUES(71,'قیمه','خورش قیمه');
INSERT INTO StuffCatImages VALUES(72,'زرشک پلو','زرشک پلو با مرغ');
INSERT INTO StuffCatImages VALUES(73,'باقالی پلو','باقلا پلو');
INSERT INTO StuffCatImages VALUES(74,'ماهی','ماهی سرخ کرده');
INSERT INTO StuffCatImages VALUES(75,'میگو','میگوی سوخاری');
INSERT INTO StuffCatImages VALUES(76,'استیک','استیک گوشت');
INSERT INTO StuffCatImages VALUES(77,'شیشلیک','شاشلیک');
INSERT INTO StuffCatImages VALUES(78,'دیزی','آبگوشت');
INSERT INTO StuffCatImages VALUES(79,'حلیم','هلیم');
INSERT INTO StuffCatImages VALUES(80,'کله پاچه','کله و پاچه');
INSERT INTO StuffCatImages VALUES(81,'فلافل','فلافل ساندویچی');
INSERT INTO StuffCatImages VALUES(82,'سمبوسه','سنبوسه');
INSERT INTO StuffCatImages VALUES(83,'پیش غذا','اشتها آور');
INSERT INTO StuffCatImages VALUES(84,'ماست','ماست و خیار');
INSERT INTO StuffCatImages VALUES(85,'ترشی','شور');
INSERT INTO StuffCatImages VALUES(86,'سس','چاشنی');
INSERT INTO StuffCatImages VALUES(87,'نوشابه انرژی زا','انرژی زا');
INSERT INTO StuffCatImages VALUES(88,'میوه','میوه تازه');
INSERT INTO StuffCatImages VALUES(89,'آجیل','خشکبار');
INSERT INTO StuffCatImages VALUES(90,'شکلات','شکلات تلخ');
INSERT INTO StuffCatImages VALUES(91,'تنقلات','چیپس');
INSERT INTO StuffCatImages VALUES(92,'پاپ کورن','ذرت بوداده');
INSERT INTO StuffCatImages VALUES(93,'ذرت مکزیکی','ذرت');
INSERT INTO StuffCatImages VALUES(94,'غذای دریایی','دریایی');
INSERT INTO StuffCatImages VALUES(95,'غذای گیاهی','وگان');
INSERT INTO StuffCatImages VALUES(96,'غذای کودک','منوی کودک');
INSERT INTO StuffCatImages VALUES(97,'منوی ویژه','پیشنهاد سرآشپز');
INSERT INTO StuffCatImages VALUES(98,'غذای روز','غذای امروز');
INSERT INTO StuffCatImages VALUES(99,'نوشیدنی','آشامیدنی');
INSERT INTO StuffCatImages VALUES(100,'لبنیات','محصولات لبنی');
INSERT INTO StuffCatImages VALUES(101,'پنیر','پنیر پیتزا');
INSERT INTO StuffCatImages VALUES(102,'سوپرمارکت','خواربار');
INSERT INTO StuffCatImages VALUES(103,'نانوایی','نان سنگک');
INSERT INTO StuffCatImages VALUES(104,'قنادی','شیرینی فروشی');
INSERT INTO StuffCatImages VALUES(105,'کافه گلاسه','گلاسه');
INSERT INTO StuffCatImages VALUES(106,'آفوگاتو','افوگاتو');
INSERT INTO StuffCatImages VALUES(107,'کارامل ماکیاتو','ماکیاتو');
INSERT INTO StuffCatImages VALUES(108,'شیر','شیر گرم');
INSERT INTO StuffCatImages VALUES(109,'بیرون بر','سفارش بیرون');
INSERT INTO StuffCatImages VALUES(110,'StuffCatImages-CatName-ی-0','StuffCatImages-LikeName-ی-0');
INSERT INTO StuffCatImages VALUES(111,'StuffCatImages-CatName-ی-1','');
CREATE TABLE tempText (
  ID INTEGER PRIMARY KEY,
  tempName TEXT DEFAULT '',
  btnName TEXT DEFAULT ''
);
INSERT INTO tempText VALUES(1,'tempText-tempName-ی-0','tempText-btnName-ی-0');
INSERT INTO tempText VALUES(2,'tempText-tempName-ی-1','');
CREATE TABLE invoice_drafts (
  id INTEGER DEFAULT 0,
  factorId INTEGER DEFAULT 0,
  discount TEXT DEFAULT '',
  description TEXT DEFAULT '',
  addr TEXT DEFAULT '',
  bill TEXT DEFAULT '',
  tableNo TEXT DEFAULT '',
  custcount TEXT DEFAULT '',
  sendtyp TEXT DEFAULT '',
  cust_id INTEGER DEFAULT 0,
  cust_fullcode TEXT DEFAULT '',
  cust_ldr TEXT DEFAULT '',
  cust_dpt TEXT DEFAULT '',
  cust_dtd TEXT DEFAULT '',
  cust_name TEXT DEFAULT '',
  cust_grp TEXT DEFAULT '',
  cust_mobile TEXT DEFAULT '',
  cust_bale TEXT DEFAULT '',
  cust_wallet TEXT DEFAULT '',
  namefamily TEXT DEFAULT '',
  liqPos INTEGER DEFAULT 0,
  liqCash INTEGER DEFAULT 0,
  liqWallet INTEGER DEFAULT 0
);
INSERT INTO invoice_drafts VALUES(0,0,'','','','','','','',0,'','','','','','','','','','',0,0,0);
CREATE TABLE invoice_drafts_items (
  ID INTEGER PRIMARY KEY,
  invoiceId INTEGER DEFAULT 0,
  stuffId TEXT DEFAULT '',
  name TEXT DEFAULT '',
  qty TEXT DEFAULT '',
  price TEXT DEFAULT '',
  dis TEXT DEFAULT '',
  tax TEXT DEFAULT '',
  note TEXT DEFAULT '',
  catId TEXT DEFAULT '',
  catName TEXT DEFAULT ''
);
INSERT INTO invoice_drafts_items VALUES(1,501,'invoice_drafts_items-stuffId-ی-0','invoice_drafts_items-name-ی-0','invoice_drafts_items-qty-ی-0','invoice_drafts_items-price-ی-0','invoice_drafts_items-dis-ی-0','invoice_drafts_items-tax-ی-0','invoice_drafts_items-note-ی-0','invoice_drafts_items-catId-ی-0','invoice_drafts_items-catName-ی-0');
INSERT INTO invoice_drafts_items VALUES(2,502,'','','invoice_drafts_items-qty-ی-1','','','invoice_drafts_items-tax-ی-1','','','invoice_drafts_items-catName-ی-1');
CREATE TABLE GarsonSessions (
  tokenHash TEXT PRIMARY KEY,
  garsonId INTEGER NOT NULL,
  pwHash TEXT DEFAULT '',
  createdDate TEXT DEFAULT '',
  lastUsed TEXT DEFAULT ''
);
INSERT INTO GarsonSessions VALUES(NULL,501,'GarsonSessions-pwHash-ی-0','GarsonSessions-createdDate-ی-0','GarsonSessions-lastUsed-ی-0');
INSERT INTO GarsonSessions VALUES(NULL,502,'','','GarsonSessions-lastUsed-ی-1');
CREATE INDEX ix_Stuff_Barcode ON Stuff(STF_Barcode);
CREATE INDEX ix_Stuff_Barcode2 ON Stuff(STF_Barcode2);
CREATE INDEX ix_Stuff_Code ON Stuff(STF_Code);
CREATE INDEX ix_Stuff_GRP ON Stuff(STF_GRP);
CREATE INDEX ix_StuffDetails_Typ ON StuffDetails(STFD_Typ, STFD_MainGRP, STFD_Sec1GRP);
CREATE INDEX ix_Customers_Mobile ON Customers(mobile);
CREATE INDEX ix_Customers_FullCode ON Customers(DTD_FullCode);
CREATE INDEX ix_StuffListTemp_tempId ON StuffListTemp(tempId);
CREATE INDEX ix_Factor_TypeNo ON Factor(FC_FactorType, FC_FactorNo);
CREATE INDEX ix_Factor_DateStr ON Factor(FC_DateStr, FC_TimeCreated);
CREATE INDEX ix_Factor_Fish ON Factor(FC_DateStr, FC_FishNo);
CREATE INDEX ix_Factor_Upload ON Factor(updStatus, updTry);
CREATE INDEX ix_Factor_Garson ON Factor(FC_GarsonID, FC_DateStr);
CREATE INDEX ix_StuffList_FactorID ON StuffList(FactorID);
CREATE INDEX ix_StuffList_Draft_FactorID ON StuffList_Draft(FactorID);
CREATE INDEX ix_PosBankNetAddr_posId ON PosBankNetAddr(posId);
CREATE INDEX ix_posbank_params_bankId ON posbank_params(bankId);
CREATE INDEX ix_RecentAddrUsers ON RecentAddrUsers(RAU_ID);
CREATE UNIQUE INDEX ux_Garsons_un ON Garsons(un);
CREATE INDEX ix_GarsonSessions_garsonId ON GarsonSessions(garsonId);
