<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:include href="inc.xsl"/>
<xsl:output method="xml" indent="yes"/>
<xsl:template match="/"><out><xsl:apply-templates select="//item"><xsl:sort select="@n"/></xsl:apply-templates>
<vendor><xsl:value-of select="system-property('xsl:vendor')"/></vendor></out></xsl:template></xsl:stylesheet>
